#pragma once

#include "main/command_line.hpp"
#include "main/run.hpp"

namespace main_sequence {

// Runs the program once on the run's console: the main sequence, then its
// end. The one place that catches a raised failure: its report is drawn,
// then end_program closes the files, as after a clean end. Running out of
// memory anywhere is failure 7. Returns the exit status, which is always 0.
int run_program(Run& run);

// Makes the book that the command line asks for by the same main sequence,
// without questions and without a terminal. A raised failure is reported on
// standard error, then end_program closes the files. Returns the exit
// status: 0 when the book is made, 1 after a failure.
int run_without_questions(Run& run, const command_line::BookRequest& request);

// Checks each named file in turn: whether it is a book record goes to
// standard output, a refusal is its failure line on standard error. Returns
// the exit status: 0 when every file is a book record, 1 otherwise.
int check_records(Run& run, const command_line::CheckRequest& request);

}  // namespace main_sequence
