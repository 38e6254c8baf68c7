#include "host/terminal_session.hpp"

#include "host/signals.hpp"

namespace host {

namespace {
// Reached by the clean-up of a termination signal and before device waits.
TerminalSession* running = nullptr;
}  // namespace

TerminalSession::TerminalSession(Terminal& terminal, TerminalRenderer& renderer)
    : terminal_(terminal), renderer_(renderer) {
  running = this;
  terminal.enter_raw_mode();
  arm_terminal_restore(terminal.handle(), terminal.modes_found(), terminal.raw_modes());
}

TerminalSession::~TerminalSession() {
  restore_terminal();
  running = nullptr;
}

void show_pending_output() {
  if (running != nullptr) running->renderer_.flush();
}

bool is_program_terminal(int handle) {
  if (running == nullptr) return is_controlling_terminal(handle);
  return running->terminal_.same_device(handle);
}

void restore_terminal() {
  if (running == nullptr) return;
  // A handler that comes meanwhile leaves the terminal as finish does.
  running->renderer_.finish();
  running->terminal_.restore_modes();
  disarm_terminal_restore();
}

}  // namespace host
