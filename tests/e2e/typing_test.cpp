// Typing an answer on the real terminal: the editing keys, the 255-byte
// line, keys typed ahead, every byte shown as its glyph and none acting on
// the terminal, and input that is no key at all.

#include "mkbook_session.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using e2e::CursorPos;
using mkbook_e2e::banner_author;
using mkbook_e2e::banner_name;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::Rows;

// Keys as the terminal sends them.
constexpr std::string_view backspace = "\x7f";
constexpr std::string_view ctrl_h = "\x08";
constexpr std::string_view left = "\x1b[D";
constexpr std::string_view left_in_keypad_mode = "\x1bOD";
constexpr std::string_view left_with_parameter = "\x1b[1D";
constexpr std::string_view f1 = "\x1bOP";
constexpr std::string_view up = "\x1b[A";
constexpr std::string_view right = "\x1b[C";
constexpr std::string_view delete_key = "\x1b[3~";
constexpr std::string_view alt_x = "\x1bx";
constexpr std::string_view ctrl_left = "\x1b[1;5D";
constexpr std::string_view esc = "\x1b";
constexpr std::string_view shift_f1_with_one_parameter = "\x1bO2P";
constexpr std::string_view shift_f1_with_two_parameters = "\x1bO1;2P";
constexpr std::string_view keypad_7 = "\x1bOw";
constexpr std::string_view keypad_plus = "\x1bOk";
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";
constexpr std::string_view mouse_click = "\x1b[M -$\x1b[M#-$";
constexpr std::string_view mouse_click_sgr = "\x1b[<0;12;5M\x1b[<0;12;5m";
constexpr std::string_view mouse_click_utf8 = "\x1b[M \xc3\x80-\x1b[M#\xc3\x80-";   // mode 1005, column 160
constexpr std::string_view mouse_click_urxvt = "\x1b[32;160;13M\x1b[35;160;13M";  // mode 1015
constexpr std::string_view focus_in_and_out = "\x1b[I\x1b[O";
// st's answer to the device-attributes request in the linux entry's cursor string.
constexpr std::string_view device_attributes = "\x1b[?6c";

std::string keys(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// ---- Editing keys at "Title:" (row 4): the rows the line takes and the cursor. ----

struct Edit {
  const char* name;
  std::string typed;
  Rows rows_from_4;  // the row below them stays empty
  CursorPos cursor;
};

void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

class LineEditing : public testing::TestWithParam<Edit> {};

TEST_P(LineEditing, ShowsWhatTheLineHolds) {
  const Edit& edit = GetParam();
  const int last_row = 3 + static_cast<int>(edit.rows_from_4.size());
  MkbookSession run;
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().send(edit.typed);

  const bool shown = run.term().wait_until([&] {
    return run.rows(4, last_row) == edit.rows_from_4 && run.term().row_text(last_row + 1).empty() &&
           run.term().cursor() == edit.cursor;
  });
  EXPECT_TRUE(shown) << run.where();
  EXPECT_TRUE(run.term().cursor_visible());

  // Once Enter has ended the line, nothing typed can have come after.
  run.term().type("\r");
  ASSERT_TRUE(run.wait_for_prompt("Intro:"));
  EXPECT_EQ(run.rows(4, last_row), edit.rows_from_4);
}

const std::string x73 = std::string(73, 'x');
const std::string a20 = std::string(20, 'a');
const std::string a21 = std::string(21, 'a');
const std::string a74 = std::string(74, 'a');
const std::string a80 = std::string(80, 'a');

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    testing::Values(
        Edit{"BackspaceCtrlHAndLeftEachRemoveOneByte", keys({"abcd", backspace, ctrl_h, left}),
             {"Title:a"}, {4, 8}},
        Edit{"LeftInItsOtherForms", keys({"abc", left_in_keypad_mode, left_with_parameter}),
             {"Title:a"}, {4, 8}},
        Edit{"RemovingFromAnEmptyLineLeavesThePrompt", keys({backspace, ctrl_h, left}),
             {"Title:"}, {4, 7}},
        Edit{"KeysWithoutACodeAddABlank",
             keys({"a", f1, up, right, delete_key, alt_x, ctrl_left, "b"}),
             {"Title:a      b"}, {4, 15}},
        Edit{"ShiftF1InItsSs3FormsIsOneKeyEach",
             keys({"a", shift_f1_with_one_parameter, shift_f1_with_two_parameters, "b"}),
             {"Title:a  b"}, {4, 11}},
        Edit{"TheKeypadInApplicationModeGivesItsCharacters", keys({"a", keypad_7, keypad_plus}),
             {"Title:a7+"}, {4, 10}},
        // Input modes an earlier program left on.
        Edit{"APasteIsTypedWithoutItsMarkers", keys({"a", paste_start, "bc", paste_end, "d"}),
             {"Title:abcd"}, {4, 11}},
        Edit{"MouseReportsAddNothing", keys({"a", mouse_click, mouse_click_sgr, "b"}),
             {"Title:ab"}, {4, 9}},
        Edit{"OtherReportsAndAnswersAddNothing",
             keys({"a", mouse_click_utf8, mouse_click_urxvt, focus_in_and_out, device_attributes, "b"}),
             {"Title:ab"}, {4, 9}},
        // The blank is a byte of the line: Backspace takes it away.
        Edit{"TheBlankOfAFunctionKeyIsAByte", keys({"a", f1, backspace, "b"}),
             {"Title:ab"}, {4, 9}},
        // 75 bytes reach row 5; removing two goes back over the row's start.
        Edit{"RemovingCrossesToTheRowAbove",
             keys({std::string(75, 'x'), backspace, backspace, "y"}),
             {"Title:" + x73 + "y"}, {5, 1}},
        Edit{"TheLineHoldsAtMost255Bytes", std::string(300, 'a'),
             {"Title:" + a74, a80, a80, a21}, {7, 22}},
        Edit{"AfterOneRemovalOneMoreByteFits", keys({std::string(300, 'a'), backspace, "bc"}),
             {"Title:" + a74, a80, a80, a20 + "b"}, {7, 22}}),
    [](const testing::TestParamInfo<Edit>& edit) { return std::string(edit.param.name); });

TEST(Typing, ALoneEscClearsTheWholeLine) {
  MkbookSession run;
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().send(std::string(100, 'e'));
  ASSERT_TRUE(run.term().wait_for_row(5, std::string(26, 'e'))) << run.where();

  // Esc counts only once no byte has followed it for a while: wait for the
  // cleared line before the next key.
  run.term().send(esc);
  ASSERT_TRUE(run.term().wait_until(
      [&] { return run.rows(4, 5) == Rows{"Title:", ""} && run.term().cursor() == CursorPos{4, 7}; }))
      << run.where();
  run.term().type("x\r");
  ASSERT_TRUE(run.wait_for_prompt("Intro:"));
  EXPECT_EQ(run.rows(4, 5), (Rows{"Title:x", ""}));
}

TEST(Typing, AnAnswerThatFillsTheRowLeavesAnEmptyRowBeforeTheNextOutput) {
  struct Case {
    int answer_length;
    Rows rows_from_4;
  };
  const Case cases[] = {
      {73, {"Title:" + std::string(73, 'T'), "", "1. None"}},
      {74, {"Title:" + std::string(74, 'T'), "", "", "1. None"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer_length) + "-byte title");
    MkbookSession run;
    ASSERT_TRUE(run.answer("Title:", std::string(static_cast<std::size_t>(c.answer_length), 'T')));
    ASSERT_TRUE(run.wait_for_prompt("Intro:"));
    EXPECT_EQ(run.rows(4, 3 + static_cast<int>(c.rows_from_4.size())), c.rows_from_4);
  }
}

TEST(Typing, EveryTypedByteShowsAsItsGlyphAndNoneActsOnTheTerminal) {
  struct Typed {
    const char* what;
    std::string bytes;  // sent as they are
    char32_t glyph;     // the one cell they fill
  };
  const std::vector<Typed> typed = {
      {"Ctrl+A", "\x01", U'\u263A'},  {"Ctrl+B", "\x02", U'\u263B'},
      {"Ctrl+C", "\x03", U'\u2665'},  {"Ctrl+D", "\x04", U'\u2666'},
      {"Ctrl+E", "\x05", U'\u2663'},  {"Ctrl+F", "\x06", U'\u2660'},
      {"Ctrl+G (bell)", "\x07", U'\u2022'},
      {"Tab", "\x09", U'\u25CB'},     {"Ctrl+J (line feed)", "\x0a", U'\u25D9'},
      {"Ctrl+K", "\x0b", U'\u2642'},  {"Ctrl+L", "\x0c", U'\u2640'},
      {"Ctrl+N", "\x0e", U'\u266B'},  {"Ctrl+O", "\x0f", U'\u263C'},
      {"Ctrl+P", "\x10", U'\u25BA'},  {"Ctrl+Q", "\x11", U'\u25C4'},
      {"Ctrl+R", "\x12", U'\u2195'},  {"Ctrl+S", "\x13", U'\u203C'},
      {"Ctrl+T", "\x14", U'\u00B6'},  {"Ctrl+U", "\x15", U'\u00A7'},
      {"Ctrl+V", "\x16", U'\u25AC'},  {"Ctrl+W", "\x17", U'\u21A8'},
      {"Ctrl+X", "\x18", U'\u2191'},  {"Ctrl+Y", "\x19", U'\u2193'},
      {"Ctrl+Z", "\x1a", U'\u2192'},  {"Ctrl+\\", "\x1c", U'\u221F'},
      {"Ctrl+]", "\x1d", U'\u2194'},  {"Ctrl+^", "\x1e", U'\u25B2'},
      {"Ctrl+_", "\x1f", U'\u25BC'},
      {"NUL", std::string(1, '\0'), U' '},
      {"the glyph of 7Fh in UTF-8", "\u2302", U'\u2302'},
      {"e acute in UTF-8", "\u00e9", U'\u00e9'},
      {"the glyph of 01h in UTF-8", "\u263a", U'\u263a'},
      {"a character code page 437 lacks", "\u20ac", U' '},
      {"82h, not UTF-8", "\x82", U'\u00e9'},
      {"9Bh (C1 CSI), not UTF-8", "\x9b", U'\u00A2'},
      {"90h (C1 DCS), not UTF-8", "\x90", U'\u00C9'},
      {"9Dh (C1 OSC), not UTF-8", "\x9d", U'\u00A5'},
      {"FFh, not UTF-8", "\xff", U'\u00A0'},
  };
  MkbookSession run;
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  for (const Typed& key : typed) run.term().send(key.bytes);

  const CursorPos after_all{4, 7 + static_cast<int>(typed.size())};
  ASSERT_TRUE(run.term().wait_until([&] { return run.term().cursor() == after_all; })) << run.where();
  for (std::size_t i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(typed[i].what);
    EXPECT_EQ(static_cast<std::uint32_t>(run.term().cell(4, 7 + static_cast<int>(i))),
              static_cast<std::uint32_t>(typed[i].glyph));
  }
  EXPECT_EQ(run.rows(1, 3), (Rows{banner_name, banner_author, ""}));
  EXPECT_EQ(run.rows(5, 25), Rows(21, ""));
  EXPECT_EQ(run.term().bells(), 0);
  EXPECT_FALSE(run.term().alt_screen_used());

  // Ctrl+C, Ctrl+Z and Ctrl+\ were bytes of the answer; the program goes on.
  run.term().type("\r");
  EXPECT_TRUE(run.wait_for_prompt("Intro:"));
}

TEST(Typing, KeysTypedBeforeTheQuestionsAreShownAreKept) {
  // Raw from the start, so that the pty keeps the keys as they are even
  // before the program sets its own modes.
  e2e::PtyOptions options = MkbookSession::default_options();
  options.modes = mkbook_e2e::raw_modes();
  MkbookSession run(options);
  dialogue::Answers answers;
  answers.title = "Early";
  answers.intro = "2";
  answers.intro_name = "intro()";
  answers.style = "2";
  run.term().type(answers.keys());

  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(), dialogue::rows_of(answers, {}, dialogue::text_file_prompt));
}

// Keys typed while a shell still waits to start the program go through the
// cooked modes, where Enter becomes LF: they are the same answers as keys
// typed to the program itself.
TEST(Typing, KeysTypedBeforeTheProgramStartsAreTheSameAnswers) {
  scratch::ScratchDir dir("typing-e2e");
  scratch::write_file(dir / "hello.txt", "Hello, world\r\n");
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.wrapper = {"sh", "-c", "sleep 1; exec \"$0\""};
  MkbookSession run(options);
  const dialogue::Answers answers = dialogue::answers("hello.txt");
  run.term().type(answers.keys());

  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(), dialogue::rows_of(answers, {"Hello", "world"})) << run.where();
  EXPECT_EQ(scratch::read_file(dir / "untitled.txt"), "\"Untitled\"\r\n0\r\n0\r\n0\r\n\" Helloworld\"\r\n");
}

// An editor's shell buffer (Emacs M-x shell, TERM=dumb) sends LF for Enter:
// on a terminal that cannot place its cursor, LF ends the answer.
TEST(Typing, OnATerminalDrawnLineByLineLfIsEnter) {
  scratch::ScratchDir dir("typing-e2e");
  scratch::write_file(dir / "hello.txt", "Hello, world\r\n");
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.env = {"TERM=dumb"};
  MkbookSession run(options);
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().send("My title\n");
  // An LF taken as a character would show as its glyph.
  run.term().wait_until([&] { return run.term().output().ends_with("\u25D9") || run.row_starting_with("Intro:") != 0; });
  ASSERT_NE(run.row_starting_with("Intro:"), 0) << run.where();

  run.term().send("1\n1\nhello.txt\nout.txt\n");
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(scratch::read_file(dir / "out.txt"), "\"My title\"\r\n0\r\n0\r\n0\r\n\" Helloworld\"\r\n");
}

// Short pieces of broken escape sequences, stray UTF-8 and control bytes,
// the same every run. No CR: that is Enter.
std::string broken_input() {
  std::mt19937 random(20'240'611);
  const std::string_view sequence_bytes = "[O;?:0123456789~ABCDHPQRSZabcz\x1b[[";
  auto any_byte = [&] {
    for (;;) {
      const auto byte = static_cast<char>(random() % 256);
      if (byte != '\r') return byte;
    }
  };
  std::string input;
  for (int piece = 0; piece < 200; ++piece) {
    if (random() % 2 == 0) input += '\x1b';
    const auto length = 1 + random() % 5;
    for (std::uint32_t i = 0; i < length; ++i) {
      switch (random() % 3) {
        case 0: input += sequence_bytes[random() % sequence_bytes.size()]; break;
        case 1: input += static_cast<char>(0x80 + random() % 0x80); break;
        default: input += any_byte(); break;
      }
    }
  }
  // The UTF-8 form of the glyph of 0Dh would be Enter.
  for (auto at = input.find("\u266a"); at != std::string::npos; at = input.find("\u266a")) {
    input.erase(at, 3);
  }
  return input;
}

TEST(Typing, BrokenSequencesAndStrayBytesNeitherStopNorDerailTheDialogue) {
  MkbookSession run;
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  // Backspace ends whatever sequence the input left open and, 300 times,
  // empties the line whatever it held.
  run.term().send(broken_input() + std::string(300, backspace[0]) + "typed after");
  ASSERT_TRUE(run.term().wait_until([&] {
    return run.rows(4, 8) == Rows{"Title:typed after", "", "", "", ""} &&
           run.term().cursor() == CursorPos{4, 18};
  })) << run.where();
  run.term().send(esc);
  ASSERT_TRUE(run.term().wait_for_row(4, "Title:")) << run.where();

  ASSERT_TRUE(run.answer_all({{"Title:", "Clean"}, {"Intro:", "1"}, {"Style:", "1"}, {"File with Text:", ""}}));
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(1, 5), (Rows{banner_name, banner_author, "", "Title:Clean", ""}));
  EXPECT_EQ(run.term().bells(), 0);
  EXPECT_FALSE(run.term().alt_screen_used());
}

}  // namespace
