#include "terminal/terminal_session.hpp"

#include "host/signals.hpp"

namespace terminal {

TerminalSession::TerminalSession(Terminal& terminal, TerminalRenderer& renderer)
    : terminal_(terminal), renderer_(renderer) {
  // A resize that cuts a wait short is drawn at once.
  terminal.signals().set_interrupted_wait_action([this] { show_pending_output(); });
  terminal.enter_raw_mode();
  host::arm_terminal_restore(terminal.handle(), terminal.modes_found(), terminal.raw_modes());
}

TerminalSession::~TerminalSession() {
  restore_terminal();
  terminal_.signals().set_interrupted_wait_action(nullptr);
}

void TerminalSession::restore_terminal() {
  // A handler that comes meanwhile leaves the terminal as finish does.
  renderer_.finish();
  terminal_.restore_modes();
  host::disarm_terminal_restore();
}

}  // namespace terminal
