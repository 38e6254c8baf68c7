#include "main/run_on_terminal.hpp"

#include "host/glyphs.hpp"
#include "host/signals.hpp"
#include "host/terminal_keyboard.hpp"
#include "host/terminal_renderer.hpp"
#include "host/terminal_session.hpp"
#include "host/terminfo.hpp"

namespace main_sequence {

int run_on_terminal(host::Terminal& terminal, int (*program)(console::Console&)) {
  const host::SignalHandling signals;
  const host::GlyphTable glyphs(host::GlyphTable::WhenFirstNeeded{});
  console::Screen screen(terminal.size());
  const host::TerminalCapabilities capabilities(terminal.handle());
  host::TerminalRenderer renderer(terminal, capabilities, screen, glyphs);
  screen.attach(&renderer);
  host::TerminalKeyboard keyboard(terminal, renderer, capabilities);
  renderer.take_cursor_reports_from(keyboard);
  console::Console console{screen, keyboard};
  const host::TerminalSession session(terminal, renderer);
  return program(console);
}

}  // namespace main_sequence
