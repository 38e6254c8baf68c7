#pragma once

#include "main/run.hpp"
#include "terminal/terminal.hpp"

namespace main_sequence {

// Runs the program on the terminal: the console's screen mirrored by the
// renderer, keys from the decoder, the signal handling, the terminal put
// back as it was found at the end. Returns the program's exit status.
int run_on_terminal(terminal::Terminal& terminal, Run& run, int (*program)(Run&));

}  // namespace main_sequence
