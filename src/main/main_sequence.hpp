#pragma once

namespace main_sequence {

// The program's whole control flow: the banner, the questions, the text
// collection and the book record file. Returns when the text file's name is
// empty and when the record is written; a failure leaves it by raise_failure.
void run_main_sequence();

}  // namespace main_sequence
