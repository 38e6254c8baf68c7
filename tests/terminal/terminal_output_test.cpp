// What the program sends, byte by byte: glyphs that terminals may draw two
// cells wide, the cost of an echoed line, and the terminals, character sets
// and sizes that once took control of the screen or stopped the program.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "terminal_run.hpp"

namespace {

using terminal_tests::Glyphs;
using terminal_tests::RunSetting;

// Every byte from 01h to FFh but the quote, in one quoted field.
std::string quoted_high_and_low_bytes() {
  std::string field;
  for (int byte = 1; byte <= 0xFF; ++byte) {
    if (byte != '"') field += static_cast<char>(byte);
  }
  return field;
}

struct WideSetting {
  RunSetting setting;
  e2e::TerminalKind kind;
};

void PrintTo(const WideSetting& wide, std::ostream* out) {
  *out << wide.setting.term << " " << wide.setting.cols << " x " << wide.setting.rows;
}

class AmbiguousWidth : public testing::TestWithParam<WideSetting> {};

// East Asian terminals draw ♥ • ← │ α and the like two cells wide. After
// each such glyph the cursor is placed on the next cell's column, so the rest
// of the row stands where the screen has it; the wide glyph is cut by the
// next one.
TEST_P(AmbiguousWidth, EveryByteStandsInItsCellOnATerminalThatDrawsThemWide) {
  const WideSetting& wide = GetParam();
  const Glyphs glyphs("C.UTF-8");
  const std::string field = quoted_high_and_low_bytes();
  const terminal_tests::FinishedRun run =
      terminal_tests::run_mkbook(wide.setting, "\"" + field + "\"\r\n");
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;

  const e2e::TerminalModel model =
      terminal_tests::read_back(run, wide.setting, wide.kind, glyphs, {.draws_ambiguous_wide = true});
  EXPECT_EQ(model.faults(), std::vector<std::string>{});
  terminal_tests::expect_rows(
      model,
      terminal_tests::final_rows(dialogue::rows_of(terminal_tests::the_answers, {field}), wide.setting.cols,
                                 wide.setting.rows, wide.kind),
      glyphs, wide.setting.cols);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, AmbiguousWidth,
    testing::Values(WideSetting{{"xterm-256color", "C.UTF-8", 80, 25}, e2e::TerminalKind::ansi},
                    WideSetting{{"xterm-256color", "C.UTF-8", 40, 30}, e2e::TerminalKind::ansi},
                    // No column address: the cursor address instead.
                    WideSetting{{"vt100", "C.UTF-8", 80, 25}, e2e::TerminalKind::ansi},
                    WideSetting{{"vt52", "C.UTF-8", 80, 25}, e2e::TerminalKind::vt52},
                    WideSetting{{"mkbook-unknown-terminal", "C.UTF-8", 132, 43}, e2e::TerminalKind::ansi}),
    [](const testing::TestParamInfo<WideSetting>& wide) {
      std::string name = wide.param.setting.term + "_" + std::to_string(wide.param.setting.cols);
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

// The bytes sent from the start of one echoed line to the start of the next.
std::vector<std::size_t> bytes_between_lines(const std::string& output, const std::vector<std::string>& lines) {
  std::vector<std::size_t> costs;
  std::size_t at = output.find(lines.front());
  for (std::size_t line = 1; line < lines.size() && at != std::string::npos; ++line) {
    const std::size_t next = output.find(lines[line], at);
    if (next == std::string::npos) break;
    costs.push_back(next - at);
    at = next;
  }
  return costs;
}

// Once the output area is full, a line of twelve ASCII bytes costs the line,
// CR and the line feed that scrolls the region: fourteen bytes, as `cat`
// sends. A glyph that may be drawn wide adds its own bytes and one column
// address, and only on its line.
TEST(EchoCost, AnAsciiLineCostsFourteenBytesAndAWideGlyphOnlyItsColumnAddress) {
  std::string text;
  std::vector<std::string> lines;
  for (int line = 0; line < 60; ++line) {
    std::string number = std::to_string(1000000 + line).substr(1);
    lines.push_back("line-" + number + (line == 50 ? "\x82" : "x"));
    text += lines.back() + "\r\n";
  }
  const RunSetting setting{"xterm-256color", "C.UTF-8", 80, 25};
  const terminal_tests::FinishedRun run = terminal_tests::run_mkbook(setting, text);
  ASSERT_TRUE(run.status.exited_with(0)) << run.status;

  // The line with é as it is sent: its two UTF-8 bytes, the question of
  // where the cursor went (asked at the first such glyph alone), column 13.
  lines[50] = "line-000050\xc3\xa9\033[6n\033[13G";
  const std::vector<std::size_t> costs = bytes_between_lines(run.output, lines);
  ASSERT_EQ(costs.size(), lines.size() - 1);
  for (std::size_t line = 30; line < costs.size(); ++line) {
    EXPECT_EQ(costs[line], line == 50 ? 14u + 1u + 4u + 5u : 14u) << "line " << line;
  }
}

// ---- Set-ups that once let a text take the terminal, or stopped the run ----

TEST(TerminalFaults, KoiEightTextNeverSendsAnEightBitControl) {
  // F5h is the bottom of the integral, 9Bh (CSI) in KOI8-R: F5h 32h 4Ah
  // would have erased the screen.
  const RunSetting setting{"xterm-256color", "ru_RU.KOI8-R", 80, 25};
  const terminal_tests::FinishedRun run = terminal_tests::run_mkbook(setting, "\xf5\x32\x4a\r\n");
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_EQ(run.output.find('\x9b'), std::string::npos);
  EXPECT_NE(run.output.find("?2J"), std::string::npos);
}

TEST(TerminalFaults, Vt52GetsOnlyItsOwnSequences) {
  const RunSetting setting{"vt52", "C.UTF-8", 80, 25};
  const terminal_tests::FinishedRun run = terminal_tests::run_mkbook(setting, "Hello, world\r\n");
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_EQ(run.output.find("\033["), std::string::npos);
  const e2e::TerminalModel model =
      terminal_tests::read_back(run, setting, e2e::TerminalKind::vt52, Glyphs("C.UTF-8"));
  EXPECT_EQ(model.faults(), std::vector<std::string>{});
  EXPECT_EQ(model.sequences().count("ESC Y"), 1u);
}

TEST(TerminalFaults, TwoRowsScrollWithoutARegionAndNeverWriteRowTwo) {
  const RunSetting setting{"xterm-256color", "C.UTF-8", 30, 2};
  const terminal_tests::FinishedRun run = terminal_tests::run_mkbook(setting, "Hello, world\r\n");
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  const e2e::TerminalModel model =
      terminal_tests::read_back(run, setting, e2e::TerminalKind::ansi, Glyphs("C.UTF-8"));
  EXPECT_EQ(model.faults(), std::vector<std::string>{});
  EXPECT_EQ(model.sequences().count("CSI r"), 0u);
  EXPECT_EQ(model.row(2), std::u32string(30, U' '));
}

TEST(TerminalFaults, AReportedSizeOf65535By65535IsUsedAs4096By4096) {
  const RunSetting setting{"xterm-256color", "C.UTF-8", 80, 25};
  mkbook_e2e::ScratchDir dir;
  mkbook_e2e::write_file(dir.path() / "in.txt", "Hello, world\r\n");
  e2e::PtyOptions options = mkbook_e2e::MkbookSession::options_in(dir.path());
  options.reported_rows = 65535;
  options.reported_cols = 65535;
  mkbook_e2e::MkbookSession run(options);
  // Everything fits in the first rows of so tall a screen, which the
  // emulator's 25 rows show.
  EXPECT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", "1"}, {"Style:", "1"}, {"File with Text:", "in.txt"},
                              {"Save as:", "out.txt"}}));
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_NE(mkbook_e2e::read_file(dir.path() / "out.txt").value_or("").find("\" Helloworld\""), std::string::npos);
  // The output area is rows 1 to 4095 of 4096.
  EXPECT_NE(run.term().output().find("\033[1;4095r"), std::string::npos);
}

// ---- A terminal that cannot place its cursor ----

struct TeletypeTyping {
  const char* name;
  int cols;
  std::string title_keys;  // typed at "Title:", Enter not included
  std::string sent;        // bytes that must be among those sent for them
  std::string title;       // the record's first line
};

void PrintTo(const TeletypeTyping& typing, std::ostream* out) { *out << typing.name; }

class TeletypeLines : public testing::TestWithParam<TeletypeTyping> {};

TEST_P(TeletypeLines, BackspaceRubsOutWithBsSpaceBsAndNothingElseIsSent) {
  const TeletypeTyping& typing = GetParam();
  const RunSetting setting{"dumb", "C.UTF-8", typing.cols, 5};
  const terminal_tests::FinishedRun run =
      terminal_tests::run_mkbook(setting, "Hello, world\r\n", typing.title_keys + terminal_tests::typed_answers);
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_NE(run.output.find(typing.sent), std::string::npos) << run.output;
  EXPECT_TRUE(run.record.starts_with(typing.title + "\r\n")) << run.record;
  const e2e::TerminalModel model =
      terminal_tests::read_back(run, setting, e2e::TerminalKind::teletype, Glyphs("C.UTF-8"));
  EXPECT_EQ(model.faults(), std::vector<std::string>{});
  EXPECT_EQ(model.sequences(), (std::set<std::string>{"BS", "CR", "LF"}));
}

INSTANTIATE_TEST_SUITE_P(
    Typing, TeletypeLines,
    testing::Values(
        TeletypeTyping{"WithinARow", 80, "ab\x7f" "c", "Title:ab\b \bc", "\"ac\""},
        // From the first cell of a row to the last of the row above, which a
        // teletype cannot reach: that row is shown again on a new line.
        TeletypeTyping{"BackToTheRowAbove", 20, std::string(15, 'x') + "\x7f\x7f" "y",
                       "x\b \r\nTitle:" + std::string(13, 'x') + " \by", "\"" + std::string(13, 'x') + "y\""}),
    [](const testing::TestParamInfo<TeletypeTyping>& typing) { return std::string(typing.param.name); });

// Nothing above the cursor's row can be drawn again on a teletype: after a
// change of size the row being answered is shown anew on a line of its own.
TEST(TeletypeLines, AfterAChangeOfSizeTheAnswersRowIsShownAgain) {
  mkbook_e2e::ScratchDir dir;
  mkbook_e2e::write_file(dir.path() / "in.txt", "Hello, world\r\n");
  e2e::PtyOptions options = mkbook_e2e::MkbookSession::options_in(dir.path());
  options.env = {"TERM=dumb"};
  mkbook_e2e::MkbookSession run(options);
  ASSERT_TRUE(run.answer_all({{"Title:", "Tale"}, {"Intro:", "1"}}));
  ASSERT_TRUE(run.wait_for_prompt("Style:"));
  run.term().type("2");
  run.term().pump(std::chrono::milliseconds(50));
  run.term().resize(10, 40);
  ASSERT_TRUE(run.term().wait_until([&] { return run.term().output().ends_with("Style:2\r\nStyle:2"); }))
      << run.where();
  run.term().type("\rin.txt\rout.txt\r");
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.term().output().find('\033'), std::string::npos);
}

}  // namespace
