// The renderer in the test's process, as tables: screen operations in; out,
// the exact bytes sent, and the cells, cursor and modes of a terminal of that
// kind fed those bytes, for each kind of terminal and each kind of locale.

#include "terminal/terminal_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fake_console.hpp"
#include "renderer_run.hpp"

namespace {

using renderer_run::Operation;
using renderer_run::visible;
using namespace renderer_run::op;

std::string test_name(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

// ---- Terminals with cursor addressing and a scroll region ----

// What each entry gives, padding left out.
struct TerminalEntry {
  const char* term;
  std::string clear;    // blanks the screen and homes the cursor
  std::string hide;     // the cursor
  std::string show;
  std::string show_answered;  // once the terminal has answered `show` as a request
  std::string reset;          // the attributes
  bool column_address;  // hpa: a move within the row by its column alone
  friend void PrintTo(const TerminalEntry& entry, std::ostream* out) { *out << entry.term; }
};

const TerminalEntry xterm{"xterm-256color", "\033[H\033[2J", "\033[?25l", "\033[?12l\033[?25h", "\033[?12l\033[?25h",
                          "\033(B\033[m", true};
// The cursor string ends in the console's cursor shape, ESC [ ? 0 c, which st
// answers as a device-attributes request.
const TerminalEntry linux_console{"linux", "\033[H\033[J", "\033[?25l\033[?1c", "\033[?25h\033[?0c", "\033[?25h",
                                  "\033[m\017", true};
// No way to hide the cursor, and padding in several strings.
const TerminalEntry vt100{"vt100", "\033[H\033[J", "", "", "", "\033[m\017", false};
// No entry at all: the plain ANSI sequences.
const TerminalEntry unknown{"mkbook-unknown-terminal", "\033[H\033[2J", "\033[?25l", "\033[?25h", "\033[?25h",
                            "\033[m", true};

// The bytes a row expects, its {names} replaced by what the terminal's entry
// gives for them: {clear}, {hide}, {show}, {show answered}, {reset}, and
// {col R;C} for a move to column C of the cursor's row R.
std::string expected_bytes(const std::string& pattern, const TerminalEntry& entry) {
  std::string bytes;
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern[at] != '{') {
      bytes += pattern[at++];
      continue;
    }
    const std::size_t end = pattern.find('}', at);
    const std::string name = pattern.substr(at + 1, end - at - 1);
    at = end + 1;
    if (name == "clear") {
      bytes += entry.clear;
    } else if (name == "hide") {
      bytes += entry.hide;
    } else if (name == "show") {
      bytes += entry.show;
    } else if (name == "show answered") {
      bytes += entry.show_answered;
    } else if (name == "reset") {
      bytes += entry.reset;
    } else if (name.starts_with("col ")) {
      const std::string row = name.substr(4, name.find(';') - 4);
      const std::string column = name.substr(name.find(';') + 1);
      bytes += entry.column_address ? "\033[" + column + "G" : "\033[" + row + ";" + column + "H";
    } else {
      ADD_FAILURE() << "no such name in an expected row: " << name;
    }
  }
  return bytes;
}

// An operation and the bytes it sends, as expected_bytes reads them.
struct OperationCase {
  Operation operation;
  std::string bytes;
  friend void PrintTo(const OperationCase& row, std::ostream* out) { PrintTo(row.operation, out); }
};

void expect_case(const OperationCase& row, const TerminalEntry& entry, const std::string& locale) {
  const std::string sent = renderer_run::run_operation(row.operation, entry.term, e2e::TerminalKind::ansi, locale,
                                                       !entry.hide.empty());
  EXPECT_EQ(visible(sent), visible(expected_bytes(row.bytes, entry)));
}

const base::Size small{20, 6};  // the output area is rows 1 to 5

std::vector<OperationCase> operation_cases() {
  return {
      {{"TheFirstClearSetsTheRegionAndHidesTheCursor", small, {}, {clear()}}, "\033[1;5r{hide}{reset}{clear}"},
      {{"ALaterClearOnlyBlanks", small, {clear(), write("abc")}, {clear()}}, "{reset}{clear}"},
      {{"PrintGoesOutAsItIs", small, {clear()}, {write("Hello")}}, "Hello"},
      {{"PrintElsewhereMovesTheCursorFirst", small, {clear(), write("ab")}, {end_line(), write("cd")}},
       "\033[2;1Hcd"},
      // The terminal waits to wrap after the last column: a carriage return
      // settles that, and a line feed reaches the next row.
      {{"WrapAtTheLastColumn", small, {clear()}, {write("abcdefghijklmnopqrstUVWXY")}},
       "abcdefghijklmnopqrst\r\nUVWXY"},
      {{"ScrollAtTheBottomIsALineFeed", small, cleared_with_lines({"r1", "r2", "r3", "r4", "r5"}), {write("r6")}},
       "\rr6"},
      {{"EndOfLineAtTheBottomScrolls", small, cleared_with_lines({"r1", "r2", "r3", "r4"}),
        {write("r5"), end_line(), write("r6")}},
       "\033[5;1Hr5\n\rr6"},
      {{"WrapAtTheBottomScrolls", small, cleared_with_lines({"r1", "r2", "r3", "r4"}),
        {write("abcdefghijklmnopqrstUV")}},
       "\033[5;1Habcdefghijklmnopqrst\r\nUV"},
      {{"ShowingTheCursor", small, {clear(), write("ab")}, {show_cursor()}}, "{show}"},
      {{"HidingTheCursor", small, {clear(), show_cursor(), write("ab")}, {hide_cursor()}}, "{hide}"},
      {{"AVisibleCursorIsPlacedBeforeTheWait", small, {clear(), show_cursor(), write("ab")},
        {end_line(), end_line()}},
       "\033[3;1H"},
      {{"RubOutWithinARow", small, {clear(), show_cursor(), write("abc")}, {rub_out()}}, "\b \b"},
      {{"RubOutFromColumnOneToTheRowAbove", small, {clear(), show_cursor(), write("abcdefghijklmnopqrst")},
        {rub_out()}},
       "\033[1;20H \r\033[1;20H"},
      // A glyph that may be drawn two cells wide (the heart) is followed by
      // the next cell's column.
      {{"AfterAGlyphThatMayBeWideTheNextColumn", small, {clear()}, {write("a\003b")}}, "a\u2665{col 1;3}b"},
      {{"AWideGlyphBeforeTheLastColumn", small, {clear()}, {write(std::string(18, 'a') + "\003b")}},
       std::string(18, 'a') + "\u2665{col 1;20}b\r"},
      // No column follows the last one: the row's end settles the cursor.
      {{"AWideGlyphInTheLastColumn", small, {clear()}, {write(std::string(19, 'a') + "\003")}},
       std::string(19, 'a') + "\u2665\r"},
      // Each row is addressed, written and erased to its end, row H only
      // erased; erasing the display would push a copy of the screen into the
      // scrollback of some terminals. The cursor is left on the screen's.
      {{"AResizeRewritesTheRowsInPlace", small, {clear(), write("first row"), end_line(), write("second")},
        {resize(10, 4)}},
       "\033[1;3r{hide}\033[1;1Hfirst row\033[K\033[2;1Hsecond\033[K\033[3;1H\033[K\033[4;1H\033[K\033[2;7H"},
      {{"AResizeToMoreRowsKeepsAVisibleCursorOnItsCell", small, {clear(), show_cursor(), write("ab")},
        {resize(12, 8)}},
       "\033[1;7r{show}\033[1;1Hab\033[K\033[2;1H\033[K\033[3;1H\033[K\033[4;1H\033[K\033[5;1H\033[K"
       "\033[6;1H\033[K\033[7;1H\033[K\033[8;1H\033[K\033[1;3H"},
      {{"TheEndLeavesTheCursorOnTheNextRow", small, {clear(), write("ab")}, {finish()}},
       "\033[1;6r\033[2;1H{reset}{show}"},
      {{"TheEndAtColumnOneStaysOnItsRow", small, {clear(), write("ab"), end_line()}, {finish()}},
       "\033[1;6r\033[2;1H{reset}{show}"},
      // Setting the region homed the cursor: the row below is addressed, not
      // reached by a line feed.
      {{"TheEndAfterAFullRowAddressesItsCell", small, {clear(), write("abc"), end_line(), write("abcdefghijklmnopqrst")},
        {finish()}},
       "\033[1;6r\033[3;1H{reset}{show}"},
      // Once the terminal has answered the cursor string as a request, the
      // string goes without it, at the end too: the cursor is still shown.
      {{"AnAnsweredCursorStringIsShownWithoutItsRequest", small, {clear(), write("ab"), cursor_string_answered()},
        {show_cursor()}},
       "{show answered}"},
      {{"TheEndAfterAnAnsweredCursorStringSendsNoRequest", small,
        {clear(), write("ab"), cursor_string_answered()}, {finish()}},
       "\033[1;6r\033[2;1H{reset}{show answered}"},
  };
}

// The rows whose bytes are ASCII, which the C locale sends alike.
std::vector<OperationCase> ascii_cases() {
  std::vector<OperationCase> cases = operation_cases();
  std::erase_if(cases, [](const OperationCase& row) {
    return std::any_of(row.bytes.begin(), row.bytes.end(), [](char byte) { return (byte & 0x80) != 0; });
  });
  return cases;
}

using OperationRow = std::tuple<OperationCase, TerminalEntry, const char*>;

class RendererOperations : public testing::TestWithParam<OperationRow> {};

TEST_P(RendererOperations, SendExactlyTheseBytesAndTheTerminalShowsTheScreen) {
  const auto& [row, entry, locale] = GetParam();
  expect_case(row, entry, locale);
}

std::string operation_row_name(const testing::TestParamInfo<OperationRow>& row) {
  return std::string(std::get<0>(row.param).operation.name) + "_" + test_name(std::get<1>(row.param).term);
}

const auto terminal_entries = testing::Values(xterm, linux_console, vt100, unknown);

INSTANTIATE_TEST_SUITE_P(Utf8, RendererOperations,
                         testing::Combine(testing::ValuesIn(operation_cases()), terminal_entries,
                                          testing::Values("C.UTF-8")),
                         operation_row_name);
INSTANTIATE_TEST_SUITE_P(CLocale, RendererOperations,
                         testing::Combine(testing::ValuesIn(ascii_cases()), terminal_entries, testing::Values("C")),
                         operation_row_name);

// A full output area of 80 x 25: each 12-byte line costs its bytes, the
// carriage return and the line feed that scrolls the region, as `cat`.
TEST(RendererScrolling, ATwelveByteLineCostsFourteenBytesOnceTheAreaIsFull) {
  Operation scrolling{"TenLines", {80, 25}, cleared_with_lines(std::vector<std::string>(24, "fill")), {}};
  std::string bytes;
  for (int line = 1; line <= 10; ++line) {
    const std::string text = "line-" + std::to_string(10000000 + line).substr(1);
    scrolling.steps.push_back(write(text));
    scrolling.steps.push_back(end_line());
    bytes += "\r" + text + "\n";
  }
  for (const TerminalEntry& entry : {xterm, linux_console, vt100, unknown}) {
    SCOPED_TRACE(entry.term);
    const std::string sent =
        renderer_run::run_operation(scrolling, entry.term, e2e::TerminalKind::ansi, "C.UTF-8", !entry.hide.empty());
    EXPECT_EQ(sent.size(), 10u * 14u);
    EXPECT_EQ(visible(sent), visible(bytes));
  }
}

// Output waits in the renderer until the program waits for a key, or until
// 64 KiB wait: then it goes out whole, and drawing goes on.
TEST(RendererBuffer, WritesOutOnceSixtyFourKiBWaitAndLosesNothing) {
  renderer_run::RendererOnTerminal on("xterm-256color", "C.UTF-8", {80, 25});
  on.screen.clear();
  std::string scrolled;  // the lines once the output area is full
  for (int line = 1; line <= 6000; ++line) {
    const std::string text = "line-" + std::to_string(10000000 + line).substr(1);
    on.screen.write(text);
    on.screen.end_line();
    if (line > 24) scrolled += "\r" + text + "\n";
  }
  ASSERT_EQ(on.terminal.write_sizes.size(), 1u);
  EXPECT_GE(on.terminal.write_sizes[0], 64u * 1024u);
  EXPECT_LT(on.terminal.write_sizes[0], 64u * 1024u + 256u);
  on.renderer.flush();
  EXPECT_EQ(on.terminal.write_sizes.size(), 2u);
  const std::string sent = on.terminal.take_sent();
  EXPECT_TRUE(sent.ends_with(scrolled)) << "every line, each for 14 bytes";
}

// A signal handler's end follows the answer at once, before anything more is
// drawn; where nothing answered, it holds the whole cursor string.
TEST(RendererAnsweredCursorString, TheSignalHandlersEndSendsNoRequestEither) {
  for (const TerminalEntry& entry : {xterm, linux_console, vt100, unknown}) {
    SCOPED_TRACE(entry.term);
    renderer_run::RendererOnTerminal on(entry.term, "C.UTF-8", small);
    on.screen.clear();
    on.screen.write("ab");
    on.renderer.flush();
    const std::string end = "\033[1;6r\033[2;1H" + entry.reset;
    EXPECT_EQ(visible(host::restore_bytes_now()), visible(end + entry.show));
    on.renderer.cursor_string_answered();
    EXPECT_EQ(visible(host::restore_bytes_now()), visible(end + entry.show_answered));
  }
}

// ---- Terminals without a region, and a teletype ----

// Exact bytes, for one terminal.
struct KindCase {
  Operation operation;
  std::string bytes;
  friend void PrintTo(const KindCase& row, std::ostream* out) { PrintTo(row.operation, out); }
};

void expect_kind_case(const KindCase& row, const char* term, e2e::TerminalKind kind) {
  const std::string sent = renderer_run::run_operation(row.operation, term, kind, "C.UTF-8", false);
  EXPECT_EQ(visible(sent), visible(row.bytes));
}

std::string kind_case_name(const testing::TestParamInfo<KindCase>& row) { return row.param.operation.name; }

// VT52: its own cursor address (ESC Y, then row and column as characters 32
// up), no region, no cursor hiding, no attributes. A scroll draws the rows of
// the output area again where they changed.
class Vt52Operations : public testing::TestWithParam<KindCase> {};

TEST_P(Vt52Operations, SendOnlyWhatTheEntryHas) { expect_kind_case(GetParam(), "vt52", e2e::TerminalKind::vt52); }

INSTANTIATE_TEST_SUITE_P(
    Vt52, Vt52Operations,
    testing::Values(
        KindCase{{"TheFirstClearOnlyBlanks", small, {}, {clear()}}, "\033H\033J"},
        KindCase{{"PrintElsewhereMovesTheCursorFirst", small, {clear(), write("ab")}, {end_line(), write("cd")}},
                 "\033Y! cd"},
        KindCase{{"WrapAtTheLastColumn", small, {clear()}, {write("abcdefghijklmnopqrstUVWXY")}},
                 "abcdefghijklmnopqrst\r\nUVWXY"},
        KindCase{{"ScrollDrawsTheAreaAgain", small, cleared_with_lines({"r1", "r2", "r3", "r4"}),
                  {write("r5"), end_line(), write("r6")}},
                 "\033Y$ r5\033Y  r2\033K\033Y! r3\033K\033Y\" r4\033K\033Y# r5\033K\033Y$ \033Kr6"},
        KindCase{{"ShowingTheCursorSendsNothing", small, {clear(), write("ab")}, {show_cursor()}}, ""},
        KindCase{{"RubOutWithinARow", small, {clear(), show_cursor(), write("abc")}, {rub_out()}}, "\b \b"},
        KindCase{{"TheEndLeavesTheCursorOnTheNextRow", small, {clear(), write("ab")}, {finish()}}, "\033Y! "}),
    kind_case_name);

// Two rows: a region of one row is refused by many terminals, so the one row
// of output area is drawn again to scroll; row 2 is never written.
class TwoRowOperations : public testing::TestWithParam<KindCase> {};

TEST_P(TwoRowOperations, ScrollWithoutARegion) {
  expect_kind_case(GetParam(), "xterm-256color", e2e::TerminalKind::ansi);
}

const base::Size two_rows{20, 2};

INSTANTIATE_TEST_SUITE_P(
    TwoRows, TwoRowOperations,
    testing::Values(
        KindCase{{"TheFirstClearSetsNoRegion", two_rows, {}, {clear()}}, "\033[?25l\033(B\033[m\033[H\033[2J"},
        KindCase{{"EndOfLineDrawsTheRowAgain", two_rows, {clear(), write("first")}, {end_line(), write("next")}},
                 "\033[1;1H\033[Knext"},
        KindCase{{"WrapDrawsTheRowAgain", two_rows, {clear()}, {write("abcdefghijklmnopqrstUV")}},
                 "abcdefghijklmnopqrst\r\033[1;1H\033[KUV"},
        KindCase{{"TheEndClearsNoRegion", two_rows, {clear(), write("ab")}, {finish()}},
                 "\033[2;1H\033(B\033[m\033[?12l\033[?25h"}),
    kind_case_name);

// A terminal that goes on to the next row at once when its last column is
// written (am without xenl, as ANSI.SYS-like consoles): no CR after a full
// row, and the next row's start is where the cursor already stands. The
// entry "ansi" has no region either: a scroll draws the rows again.
class WrapsAtOnceOperations : public testing::TestWithParam<KindCase> {};

TEST_P(WrapsAtOnceOperations, TakeTheCursorToTheNextRowAtTheLastColumn) {
  expect_kind_case(GetParam(), "ansi", e2e::TerminalKind::ansi);
}

INSTANTIATE_TEST_SUITE_P(
    WrapsAtOnce, WrapsAtOnceOperations,
    testing::Values(
        KindCase{{"AFullRowGoesOnInTheNextRow", small, {clear()}, {write("abcdefghijklmnopqrstUV")}},
                 "abcdefghijklmnopqrstUV"},
        // The full row took the screen's cursor to the next row; the line
        // end then takes it one further, one line feed from where the
        // terminal's stands.
        KindCase{{"AnEndOfLineAfterAFullRowIsOneLineFeed", small, {clear()},
                  {write("abcdefghijklmnopqrst"), end_line(), write("next")}},
                 "abcdefghijklmnopqrst\nnext"},
        // A full last row of the output area leaves the terminal's cursor in
        // row H, which stays blank; the area scrolls by being drawn again.
        // Typing's rub-out from the next row's start back to the full row:
        // the blank written into the last column goes on to the next row too.
        KindCase{{"RubOutToTheRowAbove", small, {clear(), show_cursor(), write("abcdefghijklmnopqrst")}, {rub_out()}},
                 "\033[1;20H \033[1;20H"},
        KindCase{{"AFullLastRowOfTheAreaLeavesRowHBlank", small, cleared_with_lines({"r1", "r2", "r3", "r4"}),
                  {write("abcdefghijklmnopqrst"), end_line(), write("r6")}},
                 "\033[5;1Habcdefghijklmnopqrst\033[1;1Hr2\033[K\033[2;1Hr3\033[K\033[3;1Hr4\033[K"
                 "\033[4;1Habcdefghijklmnopqrst\033[5;1H\033[K\033[1;1Hr3\033[K\033[2;1Hr4\033[K"
                 "\033[3;1Habcdefghijklmnopqrst\033[4;1H\033[K\nr6"}),
    kind_case_name);

// A terminal without cursor addressing gets each row's bytes and CR LF at
// its end, Backspace as BS space BS, and no other control.
class LineModeOperations : public testing::TestWithParam<KindCase> {};

TEST_P(LineModeOperations, SendOnlyLinesAndBackspaces) {
  expect_kind_case(GetParam(), "dumb", e2e::TerminalKind::teletype);
}

INSTANTIATE_TEST_SUITE_P(
    LineMode, LineModeOperations,
    testing::Values(
        KindCase{{"TheFirstClearSendsNothing", small, {}, {clear()}}, ""},
        KindCase{{"ALaterClearStartsANewLine", small, {clear(), write("abc")}, {clear()}}, "\r\n"},
        KindCase{{"EndOfLine", small, {clear(), write("ab")}, {end_line(), write("cd")}}, "\r\ncd"},
        KindCase{{"WrapAtTheLastColumnEndsTheLine", small, {clear()}, {write("abcdefghijklmnopqrstUVWXY")}},
                 "abcdefghijklmnopqrst\r\nUVWXY"},
        // A row's line end goes out when the next row starts.
        KindCase{{"ScrollIsALineEnd", small, cleared_with_lines({"r1", "r2", "r3", "r4", "r5"}), {write("r6")}},
                 "\r\nr6"},
        KindCase{{"RubOutWithinARow", small, {clear(), show_cursor(), write("abc")}, {rub_out()}}, "\b \b"},
        // The row above cannot be reached: it is shown again on a new line.
        KindCase{{"RubOutToTheRowAbove", small, {clear(), show_cursor(), write("abcdefghijklmnopqrst")}, {rub_out()}},
                 "\r\nabcdefghijklmnopqrs \b"},
        KindCase{{"CursorShownOrHiddenSendsNothing", small, {clear(), write("ab")}, {show_cursor(), hide_cursor()}},
                 ""},
        KindCase{{"TheEndEndsTheLine", small, {clear(), write("ab")}, {finish()}}, "\r\n"}),
    kind_case_name);

// ---- Locales ----

struct LocaleCase {
  const char* locale;
  std::string sent;  // the glyphs in the locale's character set
  friend void PrintTo(const LocaleCase& row, std::ostream* out) { *out << row.locale; }
};

class RendererGlyphs : public testing::TestWithParam<LocaleCase> {};

// Smiling face, e acute, light shade, box line, double box line, A, the
// integral's bottom (9Bh in KOI8-R: CSI on an 8-bit terminal).
const std::string glyph_sample = "\x01\x82\xb0\xb3\xcd" "A\xf5";

// Each byte is its glyph in the locale's character set, or '?' where the set
// lacks it or has it only among the 8-bit controls (80h-9Fh of KOI8-R holds
// shades and box lines): one cell a byte, and no byte a control.
TEST_P(RendererGlyphs, EachByteIsSentAsItsGlyphInOneCell) {
  const LocaleCase& row = GetParam();
  expect_case({{row.locale, small, {clear()}, {write(glyph_sample)}}, row.sent}, xterm, row.locale);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, RendererGlyphs,
    testing::Values(LocaleCase{"C.UTF-8", "\u263a\u00e9{col 1;3}\u2591\u2502{col 1;5}\u2550{col 1;6}A\u2321"},
                    LocaleCase{"C", "?????A?"},
                    LocaleCase{"en_US.ISO-8859-1", "?\xe9???A?"},
                    LocaleCase{"ru_RU.KOI8-R", "????\xa0" "A?"}),
    [](const testing::TestParamInfo<LocaleCase>& row) { return test_name(row.param.locale); });

// ---- Lines in one call ----

// A field's echo is one call, write_line, and the fields read from the bytes
// in hand are one call too, write_lines: they send the very bytes that each
// row's write and end_line send, with the output going out at the same
// points, and leave the same screen, on every kind of terminal and for every
// kind of row: short at the bottom (the one-call path), empty, one cell short
// of the row, as wide as the row, wider, with bytes that are not their own
// glyphs, before the output area is full, and more rows at once than it has.
TEST(RendererLinesInOneCall, SendWhatWriteAndEndLineSend) {
  const std::vector<std::string> rows = {"a",
                                         "",
                                         "a short row",
                                         std::string(39, 'x'),
                                         std::string(40, 'y'),
                                         std::string(95, 'z'),
                                         "caf\x82 \x01\x1b[2J",
                                         "\xc4\xcd\xb3",
                                         "tab\tand\r"};
  const std::vector<std::string> plain_rows = {"b", "", "", "cd", "a longer one", "", "e", "", "f", "g"};
  const std::vector<std::string_view> row_views(rows.begin(), rows.end());
  std::vector<std::string_view> plain_views;
  for (int copy = 0; copy < 4; ++copy) plain_views.insert(plain_views.end(), plain_rows.begin(), plain_rows.end());
  for (const char* term : {"xterm-256color", "linux", "vt100", "mkbook-unknown-terminal", "vt52", "ansi", "dumb"}) {
    for (const char* locale : {"C", "C.UTF-8"}) {
      for (const base::Size size : {base::Size{40, 8}, base::Size{40, 2}}) {
        SCOPED_TRACE(std::string(term) + " " + locale + " " + std::to_string(size.rows) + " rows");
        renderer_run::RendererOnTerminal apart(term, locale, size);
        renderer_run::RendererOnTerminal together(term, locale, size);
        apart.screen.clear();
        together.screen.clear();
        const auto write_apart = [&apart](const std::vector<std::string_view>& each) {
          for (const std::string_view row : each) {
            apart.screen.write(row);
            apart.screen.end_line();
          }
        };
        // Enough rows to pass the 64 KiB at which output goes out.
        for (int round = 0; round < 700; ++round) {
          // Also a few rows at once, fewer, as many and more than the output
          // area holds.
          const std::vector<std::string_view> few(plain_views.begin(), plain_views.begin() + round % 10);
          write_apart(row_views);
          write_apart(plain_views);
          write_apart(few);
          if (round % 2 == 0) {
            together.screen.write_lines(row_views);
          } else {
            for (const std::string_view row : row_views) together.screen.write_line(row);
          }
          together.screen.write_lines(plain_views);
          together.screen.write_lines(few);
        }
        apart.renderer.flush();
        together.renderer.flush();
        EXPECT_EQ(together.terminal.write_sizes, apart.terminal.write_sizes);
        EXPECT_EQ(visible(together.terminal.take_sent()), visible(apart.terminal.take_sent()));
        EXPECT_EQ(fakes::screen_rows(together.screen), fakes::screen_rows(apart.screen));
        EXPECT_EQ(together.screen.cursor(), apart.screen.cursor());
      }
    }
  }
}

}  // namespace
