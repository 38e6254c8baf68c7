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
  clear_crash_restore();
  running->renderer.finish();
  running->terminal.restore_modes();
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
  const std::string restore_bytes = renderer.crash_restore_bytes();
  set_crash_restore(terminal.handle(), terminal.modes_found(), restore_bytes.data(), restore_bytes.size());

  const int status = program(console);

  restore_terminal();
  running = nullptr;
  return status;
}

}  // namespace host
