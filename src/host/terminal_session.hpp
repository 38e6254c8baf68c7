#pragma once

#include "host/terminal.hpp"
#include "host/terminal_renderer.hpp"

namespace host {

// The terminal while the program runs on it: raw mode and the crash restore
// from construction on; at the end, however it comes, the terminal is put
// back as it was found, with the cursor visible where the last output ended.
// One at a time.
class TerminalSession {
 public:
  TerminalSession(Terminal& terminal, TerminalRenderer& renderer);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  friend void show_pending_output();
  friend void restore_terminal();

  Terminal& terminal_;
  TerminalRenderer& renderer_;
};

// Writes out what the running program has drawn, before it waits for a
// device; does nothing when no terminal is in use.
void show_pending_output();

// Puts the terminal of the running program back at once (for a termination
// signal's clean-up); later calls do nothing.
void restore_terminal();

}  // namespace host
