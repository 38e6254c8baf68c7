#include "base/screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "fake_console.hpp"

namespace {

using base::Cell;
using fakes::FakeConsole;

TEST(Screen, ClearBlanksEveryRowAndHomesTheCursor) {
  FakeConsole c;
  c.console.print_line("x");
  c.console.clear_screen();
  EXPECT_TRUE(c.rows().empty());
  EXPECT_EQ(c.screen.cursor(), (Cell{1, 1}));
  EXPECT_FALSE(c.screen.cursor_visible());
}

TEST(Screen, ControlBytesAreShownNotActedOn) {
  FakeConsole c;
  c.console.clear_screen();
  const std::string bytes = "\a\b\t\n\r\x1b[2J";
  c.console.print_text(bytes);
  EXPECT_EQ(c.row(1), bytes);
  EXPECT_EQ(c.screen.cursor(), (Cell{1, static_cast<int>(bytes.size()) + 1}));
}

TEST(Screen, ARowFilledExactlyThenEndedLeavesAnEmptyRow) {
  FakeConsole c;
  c.console.clear_screen();
  c.console.print_line(std::string(80, 'a'));
  c.console.print_line("b");
  EXPECT_EQ(c.row(1), std::string(80, 'a'));
  EXPECT_EQ(c.row(2), "");
  EXPECT_EQ(c.row(3), "b");
}

TEST(Screen, TheOutputAreaScrollsAndTheLastRowNeverMoves) {
  FakeConsole c({}, {20, 5});
  c.console.clear_screen();
  for (const char* line : {"one", "two", "three", "four", "five", "six"}) c.console.print_line(line);
  // Rows 1 to 4 are the output area; after six lines the last three remain
  // above the blank row where the cursor stands.
  EXPECT_EQ(c.row(1), "four");
  EXPECT_EQ(c.row(2), "five");
  EXPECT_EQ(c.row(3), "six");
  EXPECT_EQ(c.row(4), "");
  EXPECT_EQ(c.row(5), "");
  EXPECT_EQ(c.screen.cursor(), (Cell{4, 1}));
}

// Scrolled round the area many times over, at each count of lines: the rows
// hold the last lines in order, and a resize or a clear finds them so.
TEST(Screen, TheRowsKeepTheirOrderHoweverOftenTheAreaScrolled) {
  for (int lines = 1; lines <= 13; ++lines) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    FakeConsole c({}, {12, 5});
    c.console.clear_screen();
    for (int line = 1; line <= lines; ++line) c.console.print_line("line " + std::to_string(line));
    const int first_shown = std::max(1, lines - 2);
    for (int row = 1; row <= 3; ++row) {
      const int line = first_shown + row - 1;
      EXPECT_EQ(c.row(row), line <= lines ? "line " + std::to_string(line) : "") << "row " << row;
    }
    EXPECT_EQ(c.row(5), "");
    // One row less: the cursor's row stays in the area, the last line above it.
    c.screen.resize({8, 4});
    const int cursor_row = c.screen.cursor().row;
    ASSERT_GE(cursor_row, 2);
    EXPECT_EQ(c.row(cursor_row - 1), "line " + std::to_string(lines));
    EXPECT_EQ(c.row(cursor_row), "");
    c.console.print_line("after");
    EXPECT_EQ(c.row(c.screen.cursor().row - 1), "after");
    EXPECT_EQ(c.row(c.screen.cursor().row - 2), "line " + std::to_string(lines));
    c.console.clear_screen();
    c.console.print_line("new");
    EXPECT_EQ(c.row(1), "new");
    EXPECT_EQ(c.row(2), "");
  }
}

TEST(Screen, WritingIntoTheLastCellOfTheAreaScrolls) {
  FakeConsole c({}, {4, 3});
  c.console.clear_screen();
  c.console.print_text("abcdefgh");  // rows 1 and 2 full: the second fills the area
  EXPECT_EQ(c.row(1), "efgh");
  EXPECT_EQ(c.row(2), "");
  EXPECT_EQ(c.row(3), "");
  EXPECT_EQ(c.screen.cursor(), (Cell{2, 1}));
}

TEST(Screen, ResizeKeepsTheCursorRowInTheOutputArea) {
  FakeConsole c;
  c.console.clear_screen();
  for (int i = 1; i <= 20; ++i) c.console.print_line("line " + std::to_string(i));
  c.console.print_text("Title:");
  c.screen.resize({40, 10});
  EXPECT_EQ(c.screen.cursor(), (Cell{9, 7}));
  EXPECT_EQ(c.row(9), "Title:");
  EXPECT_EQ(c.row(8), "line 20");
  EXPECT_EQ(c.row(10), "");
  c.screen.resize({5, 10});
  EXPECT_EQ(c.row(9), "Title");
  EXPECT_EQ(c.screen.cursor(), (Cell{9, 5}));
}

// Sizes a terminal may report, from the smallest to the largest a window
// size can hold: a side above 4096 is taken as 4096, and the screen works at
// every one of them.
TEST(Screen, EverySizeAWindowCanReportIsUsable) {
  struct SizeCase {
    base::Size reported;
    base::Size used;
  };
  for (const SizeCase& c : std::vector<SizeCase>{
           {{1, 1}, {1, 2}},
           {{0, 0}, {1, 2}},
           {{4096, 4096}, {4096, 4096}},
           {{4097, 30}, {4096, 30}},
           {{65535, 65535}, {4096, 4096}},
       }) {
    SCOPED_TRACE(std::to_string(c.reported.columns) + " x " + std::to_string(c.reported.rows));
    FakeConsole f({}, c.reported);
    EXPECT_EQ(f.screen.size().columns, c.used.columns);
    EXPECT_EQ(f.screen.size().rows, c.used.rows);
    f.console.clear_screen();
    const int last_output_row = c.used.rows - 1;
    for (int row = 1; row <= last_output_row + 1; ++row) f.console.print_line("ab");
    f.console.print_text("c");  // one column: it fills the row, which scrolls away
    EXPECT_EQ(f.screen.cursor().row, last_output_row);
    EXPECT_EQ(f.screen.cell(last_output_row, 1), c.used.columns > 1 ? 'c' : ' ');
    EXPECT_EQ(f.screen.cell(c.used.rows, 1), ' ');
    f.screen.resize(c.reported);
    EXPECT_EQ(f.screen.cursor().row, last_output_row);
  }
}

// The question being answered is laid out again from the start of its prompt
// at the new width: the typed bytes come out again by rubbing out exactly as
// many cells, and the prompt stays.
struct EntryCase {
  const char* label;
  base::Size before;
  std::size_t typed;
  base::Size after;
  std::vector<std::string> rows;  // once resized
  Cell cursor;
  std::vector<std::string> rows_rubbed_out;  // once every typed byte is rubbed out
  Cell cursor_rubbed_out;
};

std::ostream& operator<<(std::ostream& out, const EntryCase& c) { return out << c.label; }

class EntryOnResize : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryOnResize, IsLaidOutAgainFromItsPrompt) {
  const EntryCase& c = GetParam();
  FakeConsole console({}, c.before);
  console.console.clear_screen();
  console.console.print_line("banner");
  console.screen.begin_entry();
  console.console.print_text("File with Text:");
  for (std::size_t i = 0; i < c.typed; ++i) console.screen.write("x");

  console.screen.resize(c.after);
  EXPECT_EQ(console.rows(), c.rows);
  EXPECT_EQ(console.screen.cursor(), c.cursor);
  for (std::size_t i = 0; i < c.typed; ++i) console.screen.rub_out();
  EXPECT_EQ(console.rows(), c.rows_rubbed_out);
  EXPECT_EQ(console.screen.cursor(), c.cursor_rubbed_out);
}

const std::string prompt = "File with Text:";

INSTANTIATE_TEST_SUITE_P(
    Sizes, EntryOnResize,
    testing::Values(
        EntryCase{"NarrowerWrapsTheAnswer", {80, 25}, 60, {40, 25},
                  {"banner", prompt + std::string(25, 'x'), std::string(35, 'x')}, {3, 36},
                  {"banner", prompt}, {2, 16}},
        EntryCase{"WiderJoinsAWrappedAnswer", {40, 25}, 60, {80, 25},
                  {"banner", prompt + std::string(60, 'x')}, {2, 76}, {"banner", prompt}, {2, 16}},
        EntryCase{"AnAnswerEndingAtTheRowsEndPutsTheCursorOnTheNextRow", {80, 25}, 10, {25, 25},
                  {"banner", prompt + std::string(10, 'x')}, {3, 1}, {"banner", prompt}, {2, 16}},
        EntryCase{"NarrowerThanThePromptWrapsThePromptToo", {80, 25}, 5, {10, 25},
                  {"banner", "File with", "Text:xxxxx"}, {4, 1}, {"banner", "File with", "Text:"}, {3, 6}},
        EntryCase{"LowerScrollsTheRowsAboveAway", {80, 25}, 60, {40, 3},
                  {prompt + std::string(25, 'x'), std::string(35, 'x')}, {2, 36}, {prompt}, {1, 16}},
        // The rows above the area are gone; rubbing out brings them back
        // from the answer, up to the prompt.
        EntryCase{"AnAnswerTallerThanTheAreaComesBackAsItIsRubbedOut", {80, 25}, 60, {20, 3},
                  {std::string(20, 'x'), std::string(15, 'x')}, {2, 16}, {prompt}, {1, 16}},
        EntryCase{"GrowingAgainKeepsTheRowsThatWereCut", {40, 4}, 30, {80, 25},
                  {"banner", prompt + std::string(30, 'x')}, {2, 46}, {"banner", prompt}, {2, 16}}),
    [](const auto& tried) { return std::string(tried.param.label); });

// Typing, rubbing out and resizing in any order: the cells before the cursor
// always show the end of the prompt and the line, the cells after it are
// blank, and rubbing the line out leaves the cursor right after the prompt.
TEST(EntryOnResize, AnyMixOfKeysAndSizesKeepsTheEntryOnTheScreen) {
  std::mt19937 random(7);
  auto any_size = [&] { return base::Size{static_cast<int>(random() % 90 + 1), static_cast<int>(random() % 20 + 2)}; };
  for (int run = 0; run < 3000; ++run) {
    FakeConsole c({}, any_size());
    c.console.clear_screen();
    c.console.print_line(std::string(random() % 100, 'o'));
    const std::string prompt_shown(random() % 30 + 1, 'P');
    c.screen.begin_entry();
    c.console.print_text(prompt_shown);
    std::string line;
    auto expect_shown = [&](const std::string& entry) {
      const auto size = c.screen.size();
      const int cursor = (c.screen.cursor().row - 1) * size.columns + c.screen.cursor().column - 1;
      const int area = (size.rows - 1) * size.columns;
      ASSERT_LT(cursor, area);
      for (int i = 1; i <= std::min(cursor, static_cast<int>(entry.size())); ++i) {
        const int cell = cursor - i;
        ASSERT_EQ(c.screen.cell(cell / size.columns + 1, cell % size.columns + 1),
                  static_cast<std::uint8_t>(entry[entry.size() - static_cast<std::size_t>(i)]))
            << "run " << run;
      }
      for (int cell = cursor; cell < area; ++cell) {
        ASSERT_EQ(c.screen.cell(cell / size.columns + 1, cell % size.columns + 1), ' ') << "run " << run;
      }
    };
    for (int step = 0; step < 40; ++step) {
      const auto choice = random() % 10;
      if (choice < 5) {
        line += static_cast<char>('a' + random() % 26);
        c.screen.write(line.substr(line.size() - 1));
      } else if (choice < 8 && !line.empty()) {
        line.pop_back();
        c.screen.rub_out();
      } else {
        c.screen.resize(any_size());
      }
      expect_shown(prompt_shown + line);
    }
    for (; !line.empty(); line.pop_back()) c.screen.rub_out();
    expect_shown(prompt_shown);
  }
}

// A display that reports a new size once, as a terminal resized while the
// screen is written to.
class ResizedOnce final : public base::ScreenObserver {
 public:
  explicit ResizedOnce(base::Size size) : size_(size) {}
  void screen_cleared() override {}
  void cells_written(Cell, std::string_view) override {}
  void output_area_scrolled() override {}
  void cursor_shown(bool) override {}
  void screen_resized() override { ++redraws; }
  std::optional<base::Size> new_size() override { return std::exchange(size_, std::nullopt); }
  int redraws = 0;

 private:
  std::optional<base::Size> size_;
};

TEST(Screen, ANewSizeIsTakenBeforeTheNextByteIsWritten) {
  FakeConsole c;
  c.console.clear_screen();
  ResizedOnce display({40, 25});
  c.screen.attach(&display);
  c.console.print_line(std::string(60, 'a'));
  EXPECT_EQ(display.redraws, 1);
  EXPECT_EQ(c.screen.size().columns, 40);
  EXPECT_EQ(c.rows(), (std::vector<std::string>{std::string(40, 'a'), std::string(20, 'a')}));
  c.screen.attach(nullptr);
}

}  // namespace
