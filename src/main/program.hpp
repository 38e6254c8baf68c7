#pragma once

#include "console/console.hpp"

namespace main_sequence {

// Runs the program once on this console: the main sequence, then its end.
// The one place that catches a raised failure: its report is drawn, then
// end_program closes the files, as after a clean end. Running out of memory
// anywhere is failure 7. Returns the exit status, which is always 0.
int run_program(console::Console& console);

}  // namespace main_sequence
