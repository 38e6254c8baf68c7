/*
 * Scripted keys are fed to the console's line entry and to the text question built on it, and the
 * tests check the returned text, the screen rows and the cursor. The parameterized cases look only
 * at the bytes returned and the keys consumed. The screen tests pin where wrapping, rubbing out
 * and Esc leave the cursor. Key scripts written out here end with Enter, the key that finishes a
 * line.
 */
#include "console/line_entry.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/questions.hpp"
#include "dialogue.hpp"
#include "fake_console.hpp"

namespace {

using fakes::FakeConsole;

// A separate string keeps the hex escape from swallowing what follows: inside one literal, \x1b
// before the d of a case would be read as a single longer escape.
const std::string escape(1, '\x1b');
const std::string backspace(1, '\b');
// Built by count, since a string made from a literal would stop at the zero byte and be empty.
const std::string no_code(1, '\0');

struct EntryCase {
  std::string name;
  std::string keys;  // ends with Enter
  std::string line;
};

class LineEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(LineEntry, KeysEditTheLine) {
  FakeConsole c(GetParam().keys);
  EXPECT_EQ(console::take_answer_line(c.console), GetParam().line);
  EXPECT_TRUE(c.keyboard.all_taken());
}

// The line holds at most 255 bytes. In BackspaceMakesRoom the 256th x is dropped, the backspace
// leaves 254, y fills the last place and z is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEntry,
    testing::Values(
        EntryCase{"EnterAlone", "\r", ""}, EntryCase{"Plain", "abc\r", "abc"},
        EntryCase{"Backspace", "abc" + backspace + "d\r", "abd"},
        EntryCase{"BackspaceOnEmptyLine", backspace + backspace + "x\r", "x"},
        EntryCase{"EscClearsTheLine", "abc" + escape + "d\r", "d"},
        EntryCase{"EscOnEmptyLine", escape + "x\r", "x"},
        EntryCase{"KeyWithoutCode", "a" + no_code + "b\r", std::string("a\0b", 3)},
        EntryCase{"CtrlCAndTabAreCharacters", "\x03\t\x1a\n\r", "\x03\t\x1a\n"},
        EntryCase{"HighBytes", "\x80\xff\x7f\r", "\x80\xff\x7f"},
        EntryCase{"FullLineIgnoresKeys", std::string(300, 'x') + "\r", std::string(255, 'x')},
        EntryCase{"BackspaceMakesRoom",
                  std::string(256, 'x') + backspace + "yz\r", std::string(254, 'x') + "y"}),
    [](const auto& entry_case) { return entry_case.param.name; });

TEST(LineEntryScreen, ShowsTheCursorOnlyWhileTyping) {
  struct Watching final : base::Keyboard {
    base::Screen* screen = nullptr;
    bool visible_while_typing = false;
    int keys = 0;
    base::Key next_key() override {
      // Overwritten at each key, so the value checked at the end is the one seen when Enter was
      // asked for.
      visible_while_typing = screen->cursor_visible();
      return ++keys == 1 ? 'a' : base::key_enter;
    }
  } keyboard;
  base::Screen screen({80, 25});
  keyboard.screen = &screen;
  console::Console console{screen, keyboard};
  console::take_answer_line(console);
  EXPECT_TRUE(keyboard.visible_while_typing);
  EXPECT_FALSE(screen.cursor_visible());
}

TEST(LineEntryScreen, RuboutBlanksTheCellAndCrossesRows) {
  // On a 10-column screen the 12th byte stands in row 2; rubbing out three
  // bytes goes back over the row's start to the last column of row 1.
  FakeConsole c(std::string(12, 'x') + backspace + backspace + backspace + "\r", {10, 5});
  console::take_answer_line(c.console);
  EXPECT_EQ(c.row(1), std::string(9, 'x'));
  EXPECT_EQ(c.row(2), "");
  EXPECT_EQ(c.screen.cursor(), (base::Cell{1, 10}));
}

TEST(LineEntryScreen, EscLeavesTheCursorAfterThePrompt) {
  FakeConsole c("hello" + escape + "\r");
  c.console.clear_screen();
  c.console.print_text("Title:");
  console::take_answer_line(c.console);
  EXPECT_EQ(c.row(1), "Title:");
  EXPECT_EQ(c.screen.cursor(), (base::Cell{1, 7}));
}

TEST(Questions, AskTextShowsPromptAndAnswerThenEndsTheRow) {
  FakeConsole c(dialogue::typed_lines({"  story.txt, ignored"}));
  c.console.clear_screen();
  EXPECT_EQ(console::ask_text(c.console, "File with Text:"), "story.txt");
  EXPECT_EQ(c.row(1), "File with Text:  story.txt, ignored");
  EXPECT_EQ(c.screen.cursor(), (base::Cell{2, 1}));
}

TEST(Questions, APromptAndAnswerFillingTheRowLeaveAnEmptyRow) {
  FakeConsole c(dialogue::typed_lines({std::string(74, 'a')}));
  c.console.clear_screen();
  console::ask_text(c.console, "Title:");
  // 6 bytes of prompt and 74 of answer fill 80 columns, so the cursor has already wrapped to row 2
  // when the row is ended, which moves it on to row 3.
  EXPECT_EQ(c.row(1), "Title:" + std::string(74, 'a'));
  EXPECT_EQ(c.screen.cursor(), (base::Cell{3, 1}));
}

}  // namespace
