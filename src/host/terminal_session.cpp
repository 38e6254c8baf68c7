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
  set_program_terminal(terminal.handle());
  set_interrupted_wait_action(&show_pending_output);
  terminal.enter_raw_mode();
  arm_terminal_restore(terminal.handle(), terminal.modes_found(), terminal.raw_modes());
}

TerminalSession::~TerminalSession() {
  restore_terminal();
  set_interrupted_wait_action(nullptr);
  set_program_terminal(-1);
  running = nullptr;
}

void show_pending_output() {
  if (running != nullptr) running->renderer_.flush();
}

void restore_terminal() {
  if (running == nullptr) return;
  // A handler that comes meanwhile leaves the terminal as finish does.
  running->renderer_.finish();
  running->terminal_.restore_modes();
  disarm_terminal_restore();
}

}  // namespace host
