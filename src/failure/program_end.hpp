#pragma once

#include "files/open_files.hpp"

namespace failure {

// Every end of the program, after the report of a failure or without one:
// closes what is still open, newest first, without reporting a refused close
// (the first one stops the closing and leaves the rest to the system).
void end_program(files::Files& files);

}  // namespace failure
