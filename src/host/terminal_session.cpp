#include "host/terminal_session.hpp"

#include "host/glyphs.hpp"
#include "host/signals.hpp"
#include "host/terminal_keyboard.hpp"
#include "host/terminal_renderer.hpp"

namespace host {

namespace {

struct Session {
  Terminal& terminal;
  TerminalRenderer& renderer;
};
Session* running = nullptr;

}  // namespace

void show_pending_output() {
  if (running != nullptr) running->renderer.flush();
}

bool is_program_terminal(int handle) {
  return running != nullptr && running->terminal.same_device(handle);
}

void restore_terminal() {
  if (running == nullptr) return;
  // A handler that comes meanwhile writes the same bytes again, which leaves
  // the screen as it is.
  running->renderer.finish();
  running->terminal.restore_modes();
  disarm_terminal_restore();
}

int run_on_terminal(Terminal& terminal, int (*program)(console::Console&)) {
  const SignalHandling signals;
  const GlyphTable glyphs;
  console::Screen screen(terminal.size());
  TerminalRenderer renderer(terminal, screen, glyphs);
  screen.attach(&renderer);
  TerminalKeyboard keyboard(terminal, renderer, glyphs.utf8());
  console::Console console{screen, keyboard};

  Session session{terminal, renderer};
  running = &session;
  terminal.enter_raw_mode();
  arm_terminal_restore(terminal.handle(), terminal.modes_found(), terminal.raw_modes());

  const int status = program(console);

  restore_terminal();
  running = nullptr;
  return status;
}

}  // namespace host
