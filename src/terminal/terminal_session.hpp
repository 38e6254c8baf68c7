#pragma once

#include "terminal/terminal.hpp"
#include "terminal/terminal_renderer.hpp"

namespace terminal {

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

  // Writes out what the program has drawn, before it waits for a device.
  void show_pending_output() { renderer_.flush(); }
  // Puts the terminal back at once, also from a termination signal's
  // clean-up while an earlier call waits for the terminal; once it is back,
  // later calls change nothing.
  void restore_terminal();

 private:
  Terminal& terminal_;
  TerminalRenderer& renderer_;
};

}  // namespace terminal
