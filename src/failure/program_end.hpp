#pragma once

namespace failure {

// Thrown by end_program to leave the program from wherever it stands.
// Only the program's entry catches it, and then returns the exit status 0;
// the objects unwound on the way put the console and the system handlers
// back.
struct ProgramExit {};

// Every end of the program: closes what is still open, newest first, without
// reporting a refused close, and exits with status 0. Never returns.
[[noreturn]] void end_program();

}  // namespace failure
