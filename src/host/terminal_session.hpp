#pragma once

#include "console/console.hpp"
#include "host/terminal.hpp"

namespace host {

// Runs the program on the terminal: raw mode, the screen mirrored by the
// renderer, keys from the decoder, the signal handling. At the end, however
// it comes, the terminal is put back as it was found, with the cursor
// visible where the last output ended.
int run_on_terminal(Terminal& terminal, int (*program)(console::Console&));

// Writes out what the running program has drawn, before it waits for a
// device; does nothing when no terminal is in use.
void show_pending_output();

// True when the handle reaches the running program's own terminal (the same
// device, however it was opened); false when no terminal is in use.
bool is_program_terminal(int handle);

// Puts the terminal of the running program back at once (for a termination
// signal's clean-up); later calls do nothing.
void restore_terminal();

}  // namespace host
