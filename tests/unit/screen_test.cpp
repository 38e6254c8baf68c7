#include "base/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "fake_console.hpp"

namespace {

using console::Position;
using fakes::FakeConsole;

TEST(Screen, ClearBlanksEveryRowAndHomesTheCursor) {
  FakeConsole c;
  const console::UseConsole use(c.console);
  console::print_line("x");
  console::clear_screen();
  EXPECT_TRUE(c.rows().empty());
  EXPECT_EQ(c.screen.cursor(), (Position{1, 1}));
  EXPECT_FALSE(c.screen.cursor_visible());
}

TEST(Screen, ControlBytesAreShownNotActedOn) {
  FakeConsole c;
  const console::UseConsole use(c.console);
  console::clear_screen();
  const std::string bytes = "\a\b\t\n\r\x1b[2J";
  console::print_text(bytes);
  EXPECT_EQ(c.row(1), bytes);
  EXPECT_EQ(c.screen.cursor(), (Position{1, static_cast<int>(bytes.size()) + 1}));
}

TEST(Screen, ARowFilledExactlyThenEndedLeavesAnEmptyRow) {
  FakeConsole c;
  const console::UseConsole use(c.console);
  console::clear_screen();
  console::print_line(std::string(80, 'a'));
  console::print_line("b");
  EXPECT_EQ(c.row(1), std::string(80, 'a'));
  EXPECT_EQ(c.row(2), "");
  EXPECT_EQ(c.row(3), "b");
}

TEST(Screen, TheOutputAreaScrollsAndTheLastRowNeverMoves) {
  FakeConsole c({}, {20, 5});
  const console::UseConsole use(c.console);
  console::clear_screen();
  for (const char* line : {"one", "two", "three", "four", "five", "six"}) console::print_line(line);
  // Rows 1 to 4 are the output area; after six lines the last three remain
  // above the blank row where the cursor stands.
  EXPECT_EQ(c.row(1), "four");
  EXPECT_EQ(c.row(2), "five");
  EXPECT_EQ(c.row(3), "six");
  EXPECT_EQ(c.row(4), "");
  EXPECT_EQ(c.row(5), "");
  EXPECT_EQ(c.screen.cursor(), (Position{4, 1}));
}

TEST(Screen, WritingIntoTheLastCellOfTheAreaScrolls) {
  FakeConsole c({}, {4, 3});
  const console::UseConsole use(c.console);
  console::clear_screen();
  console::print_text("abcdefgh");  // rows 1 and 2 full: the second fills the area
  EXPECT_EQ(c.row(1), "efgh");
  EXPECT_EQ(c.row(2), "");
  EXPECT_EQ(c.row(3), "");
  EXPECT_EQ(c.screen.cursor(), (Position{2, 1}));
}

TEST(Screen, ResizeKeepsTheCursorRowInTheOutputArea) {
  FakeConsole c;
  const console::UseConsole use(c.console);
  console::clear_screen();
  for (int i = 1; i <= 20; ++i) console::print_line("line " + std::to_string(i));
  console::print_text("Title:");
  c.screen.resize({40, 10});
  EXPECT_EQ(c.screen.cursor(), (Position{9, 7}));
  EXPECT_EQ(c.row(9), "Title:");
  EXPECT_EQ(c.row(8), "line 20");
  EXPECT_EQ(c.row(10), "");
  c.screen.resize({5, 10});
  EXPECT_EQ(c.row(9), "Title");
  EXPECT_EQ(c.screen.cursor(), (Position{9, 5}));
}

// Sizes a terminal may report, from the smallest to the largest a window
// size can hold: a side above 4096 is taken as 4096, and the screen works at
// every one of them.
TEST(Screen, EverySizeAWindowCanReportIsUsable) {
  struct SizeCase {
    console::Size reported;
    console::Size used;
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
    const console::UseConsole use(f.console);
    EXPECT_EQ(f.screen.size().columns, c.used.columns);
    EXPECT_EQ(f.screen.size().rows, c.used.rows);
    console::clear_screen();
    const int last_output_row = c.used.rows - 1;
    for (int row = 1; row <= last_output_row + 1; ++row) console::print_line("ab");
    console::print_text("c");  // one column: it fills the row, which scrolls away
    EXPECT_EQ(f.screen.cursor().row, last_output_row);
    EXPECT_EQ(f.screen.cell(last_output_row, 1), c.used.columns > 1 ? 'c' : ' ');
    EXPECT_EQ(f.screen.cell(c.used.rows, 1), ' ');
    f.screen.resize(c.reported);
    EXPECT_EQ(f.screen.cursor().row, last_output_row);
  }
}

}  // namespace
