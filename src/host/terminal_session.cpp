#include "host/terminal_session.hpp"

#include <string>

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
  const std::string restore_bytes = renderer.crash_restore_bytes();
  set_crash_restore(terminal.handle(), terminal.modes_found(), restore_bytes.data(), restore_bytes.size());
}

TerminalSession::~TerminalSession() {
  restore_terminal();
  running = nullptr;
}

void show_pending_output() {
  if (running != nullptr) running->renderer_.flush();
}

void restore_terminal() {
  if (running == nullptr) return;
  clear_crash_restore();
  running->renderer_.finish();
  running->terminal_.restore_modes();
}

}  // namespace host
