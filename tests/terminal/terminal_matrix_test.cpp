// The dialogue on every kind of terminal, in every kind of locale, at sizes
// from one cell to 500 x 200, echoing a text that holds every byte: each byte
// takes one cell, nothing the program sends is a control the terminal lacks
// or one that a text byte became, row H is never written, and the terminal's
// modes after the end are those found at the start.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "terminal_run.hpp"

namespace {

using terminal_tests::Glyphs;
using terminal_tests::RunSetting;

struct TerminalEntry {
  const char* term;
  e2e::TerminalKind kind;
  // Sequences that the entry lacks, which must never be sent.
  std::vector<std::string> lacks;
  bool libvterm_reads_it;  // libvterm shows what this kind shows
  bool form_feed_clears = false;  // its clear is FF
  bool wraps_at_once = false;     // am without xenl
};

struct Locale {
  const char* name;
};

struct Size {
  int cols;
  int rows;
};

const std::vector<TerminalEntry> entries = {
    {"xterm-256color", e2e::TerminalKind::ansi, {}, true},
    {"xterm", e2e::TerminalKind::ansi, {}, true},
    {"screen", e2e::TerminalKind::ansi, {}, true},
    {"tmux-256color", e2e::TerminalKind::ansi, {}, true},
    {"linux", e2e::TerminalKind::ansi, {}, true},
    // No cursor visibility and no column address in these two.
    {"vt100", e2e::TerminalKind::ansi, {"CSI ?25l", "CSI ?25h", "CSI G"}, true},
    {"vt220", e2e::TerminalKind::ansi, {"CSI G"}, true},
    {"vt52", e2e::TerminalKind::vt52, {}, false},
    {"dumb", e2e::TerminalKind::teletype, {}, true},
    // No entry: plain ANSI.
    {"mkbook-unknown-terminal", e2e::TerminalKind::ansi, {}, true},
    // Consoles that go on to the next row at once when the last column is
    // written (am without xenl), with no scroll region. libvterm waits to wrap
    // as xterm does, so only the model reads them; the Sun console clears with
    // FF.
    {"sun", e2e::TerminalKind::ansi, {}, false, true, true},
    {"ansi", e2e::TerminalKind::ansi, {}, false, false, true},
    {"pcansi", e2e::TerminalKind::ansi, {}, false, false, true},
    {"cygwin", e2e::TerminalKind::ansi, {}, false, false, true},
    // The same, clearing with a full reset (ESC c).
    {"mach", e2e::TerminalKind::ansi, {}, false, false, true},
    // FreeBSD's syscons: its own cursor shape (CSI = n C), column address
    // (CSI n `) and scroll (CSI S).
    {"cons25", e2e::TerminalKind::ansi, {}, false, false, true},
    // A region, scrolled by CSI S, and a full reset as the clear.
    {"hurd", e2e::TerminalKind::ansi, {}, true},
    // More emulators with entries of their own.
    {"wsvt25", e2e::TerminalKind::ansi, {}, true},
    {"Eterm", e2e::TerminalKind::ansi, {}, true},
    {"rxvt-unicode-256color", e2e::TerminalKind::ansi, {}, true},
};

const std::vector<Locale> locales = {{"C.UTF-8"}, {"C"}, {"en_US.ISO-8859-1"}, {"ru_RU.KOI8-R"}};

const std::vector<Size> sizes = {{80, 25}, {132, 43}, {40, 10}, {20, 5}, {30, 2}, {1, 1}, {500, 200}};

// Field one is a quote after a letter; field two, quoted, every other byte.
std::string every_byte_text() {
  std::string text = "a\"\r\n\"";
  for (int byte = 0; byte <= 0xFF; ++byte) {
    if (byte != '"') text += static_cast<char>(byte);
  }
  return text + "\"\r\n";
}

std::vector<std::string> every_byte_fields() {
  std::string all;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    if (byte != '"') all += static_cast<char>(byte);
  }
  return {"a\"", all};
}

void PrintTo(const TerminalEntry& entry, std::ostream* out) { *out << entry.term; }
void PrintTo(const Locale& locale, std::ostream* out) { *out << locale.name; }
void PrintTo(const Size& size, std::ostream* out) { *out << size.cols << " x " << size.rows; }

using Combination = std::tuple<TerminalEntry, Locale, Size>;

class TerminalMatrix : public testing::TestWithParam<Combination> {};

TEST_P(TerminalMatrix, EveryByteTakesOneCellAndNoneActsOnTheTerminal) {
  const auto& [entry, locale, size] = GetParam();
  const RunSetting setting{entry.term, locale.name, size.cols, size.rows};
  const Glyphs glyphs(locale.name);

  const terminal_tests::FinishedRun run = terminal_tests::run_mkbook(setting, every_byte_text());
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_EQ(run.modes_after, run.modes_before);

  const e2e::TerminalModel model =
      terminal_tests::read_back(run, setting, entry.kind, glyphs,
                                {.form_feed_clears = entry.form_feed_clears, .wraps_at_once = entry.wraps_at_once});
  EXPECT_EQ(model.faults(), std::vector<std::string>{});
  for (const std::string& lacking : entry.lacks) EXPECT_EQ(model.sequences().count(lacking), 0u) << lacking;
  // A region of one row is refused by many terminals, and H = 2 needs none.
  if (size.rows <= 2) {
    EXPECT_EQ(model.sequences().count("CSI r"), 0u);
  }

  const std::vector<std::string> rows = terminal_tests::final_rows(
      dialogue::rows_of(terminal_tests::the_answers, every_byte_fields()), size.cols, size.rows, entry.kind);
  terminal_tests::expect_rows(model, rows, glyphs, size.cols);
  // The model reads as libvterm does where libvterm knows the terminal.
  if (entry.libvterm_reads_it && glyphs.utf8()) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      std::u32string shown = glyphs.row(rows[row], size.cols);
      std::string expected = utf8::encode(shown);
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(run.vterm_rows[row], expected) << "libvterm, row " << row + 1;
    }
  }
}

std::string name_part(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

// VT52 addresses a cell by a character for its row and one for its column,
// 32 up: no column past 223 can be reached, and no VT52 was ever that wide.
std::vector<Combination> combinations() {
  std::vector<Combination> all;
  for (const TerminalEntry& entry : entries) {
    for (const Locale& locale : locales) {
      for (const Size& size : sizes) {
        if (entry.kind == e2e::TerminalKind::vt52 && size.cols > 223) continue;
        all.emplace_back(entry, locale, size);
      }
    }
  }
  return all;
}

std::string combination_name(const testing::TestParamInfo<Combination>& info) {
  const TerminalEntry& entry = std::get<0>(info.param);
  const Size& size = std::get<2>(info.param);
  return name_part(entry.term) + "_" + name_part(std::get<1>(info.param).name) + "_" +
         std::to_string(size.cols) + "x" + std::to_string(size.rows);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix, testing::ValuesIn(combinations()), combination_name);

}  // namespace
