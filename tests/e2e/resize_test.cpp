// Resizing the terminal while the program runs: while an answer is typed and
// while a long text is echoed. The screen is laid out again at the new size
// at once, and the dialogue goes on as if it had always had that size.

#include "mkbook_session.hpp"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

using e2e::CursorPos;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::Rows;

constexpr std::string_view esc = "\x1b";
constexpr std::string_view backspace = "\x7f";
const std::string prompt = "File with Text:";

// Waits until rows `first` on are `rows` with the cursor at `cursor`.
testing::AssertionResult shows(MkbookSession& run, int first, const Rows& rows, CursorPos cursor) {
  const int last = first + static_cast<int>(rows.size()) - 1;
  if (run.term().wait_until([&] { return run.rows(first, last) == rows && run.term().cursor() == cursor; })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "expected the cursor at " << cursor << "; " << run.where();
}

// The answer at "File with Text:" (row 14) wraps and unwraps with the width,
// and Esc and Backspace remove exactly the typed bytes: the prompt stays,
// and what is typed next lands just after it.
TEST(Resize, AnAnswerBeingTypedIsLaidOutAgainFromItsPrompt) {
  MkbookSession run;
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", "1"}, {"Style:", "1"}}));
  ASSERT_TRUE(run.wait_for_prompt(prompt));
  run.term().type(std::string(60, 'a'));
  ASSERT_TRUE(shows(run, 14, {prompt + std::string(60, 'a')}, {14, 76}));

  run.term().resize(25, 40);
  EXPECT_TRUE(shows(run, 14, {prompt + std::string(25, 'a'), std::string(35, 'a')}, {15, 36}));
  run.term().send(esc);
  EXPECT_TRUE(shows(run, 13, {"", prompt, ""}, {14, 16}));

  run.term().type(std::string(60, 'b'));
  EXPECT_TRUE(shows(run, 14, {prompt + std::string(25, 'b'), std::string(35, 'b'), ""}, {15, 36}));
  run.term().resize(25, 80);
  EXPECT_TRUE(shows(run, 14, {prompt + std::string(60, 'b'), ""}, {14, 76}));
  for (int i = 0; i < 10; ++i) run.term().send(backspace);
  EXPECT_TRUE(shows(run, 14, {prompt + std::string(50, 'b'), ""}, {14, 66}));
  run.term().send(esc);
  EXPECT_TRUE(shows(run, 14, {prompt, ""}, {14, 16}));

  run.term().type("missing.txt\r");
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(12, 17), (Rows{"Style:1", "", prompt + "missing.txt", "", "Error 53 at pgm-ctr: 559", ""}));
}

// True once the program waits for the bytes of a FIFO without a writer (the
// reads wait in ppoll; the keys are waited for in poll): a resize sent earlier
// could come just before that wait begins, and is then drawn when it ends.
bool waits_for_the_fifo(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (proc_status::sleeping_system_call(pid) == SYS_ppoll) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// While the program waits for a FIFO's writer, a lower terminal is drawn at
// once: the cursor's row stays in the output area, the last row blank.
TEST(Resize, AResizeWhileTheTextFileKeepsTheProgramWaitingIsDrawnAtOnce) {
  scratch::ScratchDir dir("resize-e2e");
  const auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", "1"}, {"Style:", "1"}, {prompt, "pipe"}}));
  ASSERT_TRUE(run.term().wait_for_row(14, prompt + "pipe"));
  ASSERT_TRUE(waits_for_the_fifo(run.term().child_pid())) << run.where();

  run.term().resize(10, 80);
  EXPECT_TRUE(shows(run, 1,
                    {"2. External Program", "Intro:1", "", "1. Book (Dialog Box)", "2. Lyrical (Scrolling)",
                     "Style:1", "", prompt + "pipe", "", ""},
                    {9, 1}));

  e2e::UniqueFd writer = run.open_fifo_writer(fifo);
  ASSERT_TRUE(writer.valid()) << "the program did not open the FIFO";
  ASSERT_EQ(write(writer.get(), "Hi\r\n", 4), 4);
  writer.reset();
  EXPECT_TRUE(run.wait_for_prompt("Save as:")) << run.where();
}

// The rows of a text at `columns`: cut into rows.
Rows wrapped(std::string_view text, std::size_t columns) {
  Rows rows;
  for (std::size_t at = 0; at < text.size(); at += columns) rows.emplace_back(text.substr(at, columns));
  return rows;
}

// The screen at "Save as:" after the long echo on a terminal of 30 x 20:
// the output area is rows 1 to 19, the last question at its bottom.
Rows long_echo_ended_at_30_by_20(const mkbook_e2e::LongEcho& echo) {
  Rows expected;
  for (const std::string_view advice : {dialogue::advice_first_row, dialogue::advice_second_row}) {
    for (const std::string& row : wrapped(advice, 30)) expected.push_back(row);
  }
  expected.insert(expected.end(), {"", "Save as:"});
  expected.insert(expected.begin(), "");
  expected.insert(expected.begin(), echo.rows.end() - (19 - static_cast<long>(expected.size())), echo.rows.end());
  expected.push_back("");
  return expected;
}

// A resize in the middle of a long echo is taken before the next byte: the
// rest of the echo, the advice and the last question are laid out at the new
// width, as the program lays out everything.
TEST(Resize, AResizeDuringALongEchoLaysOutTheRestAtTheNewWidth) {
  scratch::ScratchDir dir("resize-e2e");
  const auto text_file = std::filesystem::canonical(dir.path()) / "long.txt";
  const mkbook_e2e::LongEcho echo = mkbook_e2e::long_echo();
  scratch::write_file(text_file, echo.text);

  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().send(dialogue::typed_lines({"", "1", "1", "long.txt"}));
  ASSERT_TRUE(mkbook_e2e::wait_in_the_middle_of(run.term().child_pid(), text_file, echo.text.size()));
  run.term().resize_during_output(20, 30);
  ASSERT_TRUE(run.wait_for_prompt("Save as:")) << run.where();
  EXPECT_EQ(run.rows(1, 20), long_echo_ended_at_30_by_20(echo)) << run.where();
  EXPECT_EQ(run.term().cursor(), (CursorPos{19, 9}));
}

// The terminal is not read while the echo waits for room: the output drawn
// for the old size is dropped when the resize comes, in the program and in
// the kernel, and the screen is drawn again at the new size right after
// what the pseudo-terminal had already taken in.
TEST(Resize, AResizeWhileTheEchoWaitsForRoomDropsWhatWasDrawnForTheOldSize) {
  scratch::ScratchDir dir("resize-e2e");
  const mkbook_e2e::LongEcho echo = mkbook_e2e::long_echo();
  scratch::write_file(dir / "long.txt", echo.text);
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  const pid_t program = run.term().child_pid();
  const std::size_t read_before = run.term().output().size();
  run.term().send(dialogue::typed_lines({"", "1", "1", "long.txt"}));
  ASSERT_TRUE(mkbook_e2e::wait_until_waiting_for_room(program));

  const long woken_since = proc_status::voluntary_switches(program);
  run.term().resize_during_output(20, 30);
  // Read again only once the program has taken the resize and waits anew.
  ASSERT_TRUE(mkbook_e2e::wait_until_waiting_for_room(program, woken_since));
  ASSERT_TRUE(run.wait_for_prompt("Save as:")) << run.where();
  mkbook_e2e::expect_dropped_then(run.term().output(), read_before, "\x1b[1;19r");
  EXPECT_EQ(run.rows(1, 20), long_echo_ended_at_30_by_20(echo)) << run.where();
  EXPECT_EQ(run.term().cursor(), (CursorPos{19, 9}));
}

}  // namespace
