#pragma once

// One run of mkbook on a pseudo-terminal of a given kind, locale and size,
// its answers typed ahead, and what the screen must show at its end, for the
// tests of what reaches the terminal. The raw output is read back with the
// byte-level terminal model, so that terminals libvterm is not (VT52, a
// teletype, an 8-bit character set, wide glyphs) are read as they would be.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/glyphs.hpp"
#include "ctype_locale.hpp"
#include "mkbook_session.hpp"
#include "terminal_model.hpp"
#include "test_locales.hpp"
#include "utf8.hpp"

namespace terminal_tests {

using e2e::TerminalKind;
using e2e::TerminalModel;
using e2e::TerminalModelOptions;

struct RunSetting {
  std::string term;
  std::string locale;
  int cols = 80;
  int rows = 25;
};

// The answers: Enter (Untitled), 1 (no intro), 1 (book style), the text file
// and the record file.
inline const dialogue::Answers the_answers = dialogue::answers("in.txt", "out.txt");
inline const std::string typed_answers = the_answers.keys();

// What rows 1 to H show at the end: the lines cut into rows of W cells (a
// line that fills its last row exactly is followed by an empty one), the
// empty row the cursor ends on, the last H-1 of them; row H blank. A
// teletype's lines go on to its last row, so it shows the last H.
inline std::vector<std::string> final_rows(const std::vector<std::string>& lines, int cols, int rows,
                                           TerminalKind kind) {
  std::vector<std::string> all;
  const auto width = static_cast<std::size_t>(cols);
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at < line.size(); at += width) all.push_back(line.substr(at, width));
    if (line.size() % width == 0) all.emplace_back();
  }
  all.emplace_back();  // where the cursor ends
  const auto area = static_cast<std::size_t>(kind == TerminalKind::teletype ? rows : std::max(rows, 2) - 1);
  if (all.size() > area) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(area));
  all.resize(static_cast<std::size_t>(rows));
  return all;
}

// The glyphs of a row of bytes as the model holds them, in the locale's
// character set (a single-byte set's characters as their byte values).
class Glyphs {
 public:
  explicit Glyphs(const std::string& locale) {
    const test_locales::ScopedLocpath locpath(locale);
    const fixtures::CtypeLocale in_locale(locale.c_str());
    table_ = std::make_unique<charset::GlyphTable>();
  }

  [[nodiscard]] bool utf8() const { return table_->utf8(); }

  [[nodiscard]] std::u32string row(std::string_view bytes, int cols) const {
    std::u32string shown;
    for (const char byte : bytes) {
      const auto code = static_cast<std::uint8_t>(byte);
      shown += utf8() ? charset::cp437_glyph(code) : static_cast<char32_t>(static_cast<unsigned char>(table_->glyph(code)[0]));
    }
    shown.resize(static_cast<std::size_t>(cols), U' ');
    return shown;
  }

  [[nodiscard]] bool may_draw_wide(char32_t character) const {
    const auto byte = charset::cp437_byte(character);
    return byte && table_->may_draw_wide(*byte);
  }

 private:
  std::unique_ptr<charset::GlyphTable> table_;
};

// A finished run: how it ended, the bytes it sent, the modes before and after.
struct FinishedRun {
  e2e::ExitStatus status;
  std::string output;
  std::string modes_before;
  std::string modes_after;
  std::vector<std::string> vterm_rows;  // what libvterm shows, trailing blanks trimmed
  std::string record;                   // out.txt, when it was written
};

inline FinishedRun run_mkbook(const RunSetting& setting, const std::string& text,
                              const std::string& keys = typed_answers) {
  mkbook_e2e::ScratchDir dir;
  mkbook_e2e::write_file(dir.path() / "in.txt", text);
  e2e::PtyOptions options = mkbook_e2e::MkbookSession::options_in(dir.path());
  options.rows = setting.rows;
  options.cols = setting.cols;
  const std::string locpath = test_locales::locpath_for(setting.locale);
  options.env = {"TERM=" + setting.term, "LANG=" + setting.locale, "LC_ALL=" + setting.locale,
                 locpath.empty() ? "LOCPATH" : "LOCPATH=" + locpath};
  mkbook_e2e::MkbookSession session(options);
  e2e::PtyTerminal& term = session.term();
  // Raw mode comes before the first byte drawn: keys sent from then on are
  // read as typed, and none is echoed by the pty. (Not every terminal here is
  // one the emulator can read, so no prompt is waited for.)
  term.wait_until([&] { return term.bytes_received() > 0; });
  term.send(keys);
  FinishedRun run;
  run.status = term.wait_exit();
  run.output = term.output();
  run.modes_before = mkbook_e2e::describe_modes(term.initial_termios());
  run.modes_after = mkbook_e2e::describe_modes(term.termios_now());
  for (int row = 1; row <= term.rows(); ++row) run.vterm_rows.push_back(term.row_text(row));
  run.record = mkbook_e2e::read_file(dir.path() / "out.txt").value_or("");
  return run;
}

// What the model is told of the terminal beyond its kind.
struct ModelReading {
  bool draws_ambiguous_wide = false;  // as an East Asian terminal does
  bool form_feed_clears = false;      // as the Sun console does
  bool wraps_at_once = false;         // at the last column, as am without xenl
};

// The model of the terminal kind, fed the run's bytes.
inline TerminalModel read_back(const FinishedRun& run, const RunSetting& setting, TerminalKind kind,
                               const Glyphs& glyphs, ModelReading reading = {}) {
  TerminalModelOptions options{setting.rows, setting.cols, kind, glyphs.utf8(), {}};
  if (reading.draws_ambiguous_wide) {
    options.draws_wide = [&glyphs](char32_t c) { return glyphs.may_draw_wide(c); };
  }
  options.form_feed_clears = reading.form_feed_clears;
  options.wraps_at_once = reading.wraps_at_once;
  TerminalModel model(options);
  model.feed(run.output);
  return model;
}

// Every row of the model against the rows of bytes it must show.
inline void expect_rows(const TerminalModel& model, const std::vector<std::string>& rows, const Glyphs& glyphs,
                        int cols) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(utf8::encode(model.row(static_cast<int>(row) + 1)), utf8::encode(glyphs.row(rows[row], cols)))
        << "row " << row + 1;
  }
}

}  // namespace terminal_tests
