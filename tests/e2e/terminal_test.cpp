// What the program does to the terminal it runs on: the normal screen, the
// modes and the cursor it leaves behind, standard input and output left
// alone, the cursor hidden while it works, and a change of size.

#include "mkbook_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using e2e::CursorPos;
using mkbook_e2e::banner_author;
using mkbook_e2e::banner_name;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::Rows;
using mkbook_e2e::ScratchDir;

// ---- The three ways a run ends, and the terminal after each. ----

struct RunEnd {
  const char* name;
  std::vector<std::pair<std::string_view, std::string_view>> answers;
  std::string last_row;  // the last row the run wrote
  CursorPos cursor;      // the start of the row after it
};

void PrintTo(const RunEnd& end, std::ostream* out) { *out << end.name; }

class TerminalAfterTheEnd : public testing::TestWithParam<RunEnd> {};

TEST_P(TerminalAfterTheEnd, KeepsTheDialogueAndGetsItsModesBack) {
  const RunEnd& end = GetParam();
  ScratchDir dir;
  mkbook_e2e::write_file(dir.path() / "text.txt", "Hello, world\r\n");
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);

  ASSERT_TRUE(run.answer("Title:", ""));
  ASSERT_TRUE(run.answer("Intro:", ""));
  ASSERT_TRUE(run.answer("Style:", ""));
  for (const auto& [prompt, typed] : end.answers) ASSERT_TRUE(run.answer(prompt, typed));

  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(1, 4), (Rows{banner_name, banner_author, "", "Title:"}));
  EXPECT_EQ(run.term().row_text(end.cursor.row - 1), end.last_row);
  EXPECT_EQ(run.rows().size(), static_cast<std::size_t>(end.cursor.row - 1)) << run.where();
  EXPECT_EQ(run.term().cursor(), end.cursor);
  EXPECT_TRUE(run.term().cursor_visible());
  EXPECT_FALSE(run.term().alt_screen_used());
  EXPECT_EQ(mkbook_e2e::describe_modes(run.term().termios_now()),
            mkbook_e2e::describe_modes(run.term().initial_termios()));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalAfterTheEnd,
    testing::Values(
        // "Save as:" and Enter leave the cursor at the start of a row.
        RunEnd{"RecordWritten", {{"File with Text:", "text.txt"}, {"Save as:", ""}}, "Save as:", {22, 1}},
        RunEnd{"NoTextFileNamed", {{"File with Text:", ""}}, "File with Text:", {15, 1}},
        // The report ends within its row: the end moves to the next one.
        RunEnd{"FailureReported", {{"File with Text:", "missing.txt"}}, "Error 53 at pgm-ctr: 559", {17, 1}}),
    [](const testing::TestParamInfo<RunEnd>& end) { return std::string(end.param.name); });

TEST(TerminalUse, StandardInputAndOutputTakeNoPartInTheDialogue) {
  ScratchDir dir;
  auto dialogue = [&](const std::string& stdin_path, const std::string& stdout_path) {
    e2e::PtyOptions options = MkbookSession::options_in(dir.path());
    options.stdin_path = stdin_path;
    options.stdout_path = stdout_path;
    MkbookSession run(options);
    EXPECT_TRUE(run.answer_all(
        {{"Title:", "Streams"}, {"Intro:", "2"}, {"Name (with parenthesis):", "x()"}, {"Style:", "2"},
         {"File with Text:", "missing.txt"}}));
    const e2e::ExitStatus status = run.wait_exit();
    EXPECT_TRUE(status.exited_with(0)) << status;
    return run.term().screen_text();
  };

  // Both on the terminal, then neither.
  const std::string on_the_terminal = dialogue("", "");
  const std::string output = dir / "output";
  EXPECT_EQ(dialogue("/dev/null", output), on_the_terminal);
  EXPECT_EQ(mkbook_e2e::read_file(output), "");
  EXPECT_NE(on_the_terminal.find("Error 53 at pgm-ctr: 559"), std::string::npos) << on_the_terminal;
}

TEST(TerminalUse, WhileWaitingForTheTextItShowsWhatItHasAndHidesTheCursor) {
  // A FIFO as the text file: the program reads what the test writes into it
  // and waits in between. What it has shown must be on the screen by then,
  // the typed name and the first field, and the cursor hidden: the program
  // waits for the text, not for a key.
  ScratchDir dir;
  const std::string fifo = dir / "text.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.fifo"}}));

  e2e::UniqueFd writer = run.open_fifo_writer(fifo);
  ASSERT_TRUE(writer.valid()) << "the program did not open the FIFO";

  ASSERT_EQ(write(writer.get(), "Hello,wor", 9), 9);
  EXPECT_TRUE(run.term().wait_for_row(15, "Hello", std::chrono::seconds(3))) << run.where();
  EXPECT_FALSE(run.term().cursor_visible());
  EXPECT_EQ(run.rows(14, 16), (Rows{"File with Text:text.fifo", "Hello", ""}));

  // The end of the FIFO's data ends the text.
  ASSERT_EQ(write(writer.get(), "ld", 2), 2);
  writer.reset();
  ASSERT_TRUE(run.answer("Save as:", ""));
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(14, 17), (Rows{"File with Text:text.fifo", "Hello", "world", ""}));
}

TEST(TerminalUse, AfterAChangeOfSizeTheScreenIsDrawnAgainAndTheDialogueGoesOn) {
  ScratchDir dir;
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  dialogue::Answers answers = dialogue::answers("abc");
  answers.intro = "2";
  answers.intro_name = "n()";
  ASSERT_TRUE(run.answer_dialogue(answers, dialogue::style_prompt));
  ASSERT_TRUE(run.wait_for_prompt("File with Text:"));
  ASSERT_EQ(run.term().cursor(), (CursorPos{15, 16}));
  run.term().type("abc");
  ASSERT_TRUE(run.term().wait_for_row(15, "File with Text:abc"));

  // 15 rows: the output area ends at row 14, so everything moves up by one
  // and the question's row is the last of the area; row 15 stays empty.
  run.term().resize(15, 60);
  Rows redrawn = dialogue::rows_of(answers, {}, dialogue::text_file_prompt);
  redrawn.erase(redrawn.begin());
  redrawn.emplace_back();
  EXPECT_TRUE(run.term().wait_until([&] { return run.rows(1, 15) == redrawn; })) << run.where();
  EXPECT_EQ(run.term().cursor(), (CursorPos{14, 19}));
  EXPECT_TRUE(run.term().cursor_visible());

  run.term().type("def\r");
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  answers.text_file = "abcdef";
  Rows at_the_end = dialogue::rows_of(answers, {}, dialogue::text_file_prompt);
  at_the_end.insert(at_the_end.end(), {"", "Error 53 at pgm-ctr: 559"});
  at_the_end.erase(at_the_end.begin(), at_the_end.end() - 14);
  at_the_end.emplace_back();
  EXPECT_EQ(run.rows(1, 15), at_the_end);
}

// ---- A terminal that answers the cursor string as a request. ----

// The linux entry's cursor string ends in the console's cursor shape,
// ESC [ ? 0 c, which st answers as a device-attributes request.
constexpr std::string_view cursor_shape = "\033[?0c";

struct AnsweringTerminal {
  const char* name;
  bool answers;       // with ESC [ ? 6 c, as st does
  int signal_number;  // one whose handler puts the terminal back; 0: the dialogue's own end
};

void PrintTo(const AnsweringTerminal& c, std::ostream* out) { *out << c.name; }

class CursorStringAnswered : public testing::TestWithParam<AnsweringTerminal> {};

// The answers that came during the run are no keys; once one came, the end's
// bytes, the dialogue's or a signal handler's, ask for nothing, so that no
// answer reaches the shell. A terminal that never answered still gets the
// whole cursor string.
TEST_P(CursorStringAnswered, TheEndAsksForNothingOnceTheTerminalAnswered) {
  const AnsweringTerminal& c = GetParam();
  ScratchDir dir;
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.env = {"TERM=linux"};
  if (c.answers) options.answers = {{std::string(cursor_shape), "\033[?6c"}};
  MkbookSession run(options);
  ASSERT_TRUE(run.answer("Title:", "abc"));
  ASSERT_TRUE(run.wait_for_prompt("Intro:"));
  if (c.signal_number != 0) {
    run.term().signal(c.signal_number);
    const e2e::ExitStatus status = run.wait_exit();
    EXPECT_TRUE(status.killed_by(c.signal_number)) << status;
  } else {
    ASSERT_TRUE(run.answer_all({{"Intro:", ""}, {"Style:", ""}, {"File with Text:", ""}}));
    const e2e::ExitStatus status = run.wait_exit();
    EXPECT_TRUE(status.exited_with(0)) << status;
  }
  EXPECT_EQ(run.term().row_text(4), "Title:abc");
  const std::string& output = run.term().output();
  // The end's bytes begin with the scroll region of the whole screen.
  const std::size_t end = output.rfind("\033[1;25r");
  ASSERT_NE(end, std::string::npos) << testing::PrintToString(output);
  const std::string end_bytes = output.substr(end);
  EXPECT_TRUE(end_bytes.find("\033[?25h") != std::string::npos) << testing::PrintToString(end_bytes);
  EXPECT_EQ(end_bytes.find(cursor_shape) != std::string::npos, !c.answers) << testing::PrintToString(end_bytes);
  if (c.answers) {
    // Asked at the first question alone, and answered before its keys.
    EXPECT_EQ(output.find(cursor_shape), output.rfind(cursor_shape)) << testing::PrintToString(output);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, CursorStringAnswered,
                         testing::Values(AnsweringTerminal{"Answered", true, 0},
                                         AnsweringTerminal{"AnsweredThenASignal", true, SIGUSR1},
                                         AnsweringTerminal{"NeverAnswered", false, 0},
                                         AnsweringTerminal{"NeverAnsweredThenASignal", false, SIGUSR1}),
                         [](const testing::TestParamInfo<AnsweringTerminal>& c) { return std::string(c.param.name); });

}  // namespace
