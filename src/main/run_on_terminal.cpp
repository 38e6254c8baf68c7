#include "main/run_on_terminal.hpp"

#include "files/os_request.hpp"
#include "host/glyphs.hpp"
#include "host/signals.hpp"
#include "host/terminal_keyboard.hpp"
#include "host/terminal_renderer.hpp"
#include "host/terminal_session.hpp"
#include "host/terminfo.hpp"

namespace main_sequence {

namespace {
// What the console has drawn is shown before the program waits for a file or
// a device, for as long as the run lasts.
struct ShownBeforeWaits {
  ShownBeforeWaits() { files::set_before_waiting(&host::show_pending_output); }
  ~ShownBeforeWaits() { files::set_before_waiting(nullptr); }
  ShownBeforeWaits(const ShownBeforeWaits&) = delete;
  ShownBeforeWaits& operator=(const ShownBeforeWaits&) = delete;
};
}  // namespace

int run_on_terminal(host::Terminal& terminal, int (*program)(console::Console&)) {
  const host::SignalHandling signals;
  const host::GlyphTable glyphs(host::GlyphTable::WhenFirstNeeded{});
  base::Screen screen(terminal.size());
  const host::TerminalCapabilities capabilities(terminal.handle());
  host::TerminalRenderer renderer(terminal, capabilities, screen, glyphs);
  screen.attach(&renderer);
  host::TerminalKeyboard keyboard(terminal, renderer, capabilities);
  renderer.take_cursor_reports_from(keyboard);
  console::Console console{screen, keyboard};
  const host::TerminalSession session(terminal, renderer);
  const ShownBeforeWaits shown;
  return program(console);
}

}  // namespace main_sequence
