#pragma once

namespace main_sequence {

// The program's whole control flow: the banner, the questions, the text
// collection and the book record file. Ends only by ending the program.
[[noreturn]] void run_main_sequence();

}  // namespace main_sequence
