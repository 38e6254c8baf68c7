#include "main/run_on_terminal.hpp"

#include "charset/glyphs.hpp"
#include "host/os_calls.hpp"
#include "keys/terminal_keyboard.hpp"
#include "terminal/terminal_renderer.hpp"
#include "terminal/terminfo.hpp"

namespace main_sequence {

namespace {

// The terminal session, and the console and the terminal the run's while
// it lasts: "SCRN:" draws on the console's screen, what it has drawn is shown
// before the program waits for a file or a device, and a termination signal
// puts the terminal back, also while the end waits for the terminal.
class RunOnTerminal {
 public:
  RunOnTerminal(Run& run, console::Console& console, terminal::Terminal& terminal, terminal::TerminalRenderer& renderer)
      : run_(run), session_(terminal, renderer) {
    run.use_console(&console);
    run.terminal = &session_;
    run.files.console_terminal = host::terminal_device(terminal.handle());
    run.files.gateway.set_before_waiting([this] { session_.show_pending_output(); });
  }
  ~RunOnTerminal() {
    session_.restore_terminal();
    run_.files.gateway.set_before_waiting(nullptr);
    run_.files.console_terminal.reset();
    run_.terminal = nullptr;
    run_.use_console(nullptr);
  }
  RunOnTerminal(const RunOnTerminal&) = delete;
  RunOnTerminal& operator=(const RunOnTerminal&) = delete;

 private:
  Run& run_;
  terminal::TerminalSession session_;
};

}  // namespace

int run_on_terminal(terminal::Terminal& terminal, Run& run, int (*program)(Run&)) {
  const charset::GlyphTable glyphs(charset::GlyphTable::WhenFirstNeeded{});
  base::Screen screen(terminal.size());
  const terminal::TerminalCapabilities capabilities(terminal.handle());
  terminal::TerminalRenderer renderer(terminal, capabilities, screen, glyphs);
  screen.attach(&renderer);
  keys::TerminalKeyboard keyboard(terminal, renderer, capabilities);
  renderer.take_cursor_reports_from(keyboard);
  console::Console console{screen, keyboard};
  const RunOnTerminal on_terminal(run, console, terminal, renderer);
  return program(run);
}

}  // namespace main_sequence
