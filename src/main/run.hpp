#pragma once

#include "charset/glyphs.hpp"
#include "console/console.hpp"
#include "files/open_files.hpp"
#include "host/signals.hpp"
#include "terminal/terminal_session.hpp"

namespace main_sequence {

// What one run holds from the entry to its end: its files (the list of open
// files, the gateway its requests pass, where its devices are) and, in the
// dialogue, its console and terminal. The entry makes one and hands it down.
// While it lives, a termination signal closes its files as the end of a run
// does and puts its terminal back.
class Run {
 public:
  // The dialogue's run puts back its terminal too at every end.
  Run(const host::ClosedAtStart& closed_at_start, host::SignalHandling::Ends ends);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The console the run draws on, or none; "SCRN:" draws on its screen.
  void use_console(console::Console* drawn_on) {
    console = drawn_on;
    files.screen = drawn_on != nullptr ? &drawn_on->screen : nullptr;
  }

  // The program's signal handling, for as long as the run lasts.
  host::SignalHandling signals;
  // How a record shows on a terminal without the console.
  const charset::GlyphTable glyphs{charset::GlyphTable::WhenFirstNeeded{}};
  files::Files files;
  console::Console* console = nullptr;        // none for a book made without questions
  terminal::TerminalSession* terminal = nullptr;  // the same
};

}  // namespace main_sequence
