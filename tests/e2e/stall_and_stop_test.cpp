// A terminal that takes no output, and a run stopped and continued: a
// termination signal still ends the run at once, and a stopped run leaves
// the terminal as its end would, then takes it again and goes on.

#include "mkbook_session.hpp"
#include "proc_status.hpp"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using mkbook_e2e::banner_author;
using mkbook_e2e::banner_name;
using mkbook_e2e::describe_modes;
using mkbook_e2e::expect_dropped_then;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::read_file;
using mkbook_e2e::Rows;
using mkbook_e2e::ScratchDir;
using mkbook_e2e::write_file;

using std::chrono::milliseconds;

std::string signal_name(int signal_number) { return sigabbrev_np(signal_number); }

// ---- A termination signal while the terminal takes no output ----

struct StallCase {
  const char* name;
  // The question at which the terminal stops taking output; its answer is
  // typed after that, so that the program's next writes find no room.
  const char* stalled_at;
  const char* answer;
  // What the record file holds after the end; none when it was never made.
  std::optional<std::string> record;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

// Three thousand fields, each echoed on a row of its own: far more than the
// program writes in one piece.
std::string many_fields() {
  std::string text;
  for (int field = 0; field < 3000; ++field) text += "field" + std::to_string(field) + "\r\n";
  return text;
}

const std::vector<StallCase> stall_cases = {
    {"WhileTheTextIsEchoed", "File with Text:", "text.txt", std::nullopt},
    // The record is whole on the disk before the last drawing waits.
    {"AfterTheRecordIsWritten", "Save as:", "book.txt",
     "\"Untitled\"\r\n0\r\n0\r\n0\r\n\" Hi\"\r\n"},
};

class SignalWithTheTerminalStalled
    : public testing::TestWithParam<std::tuple<StallCase, int>> {};

TEST_P(SignalWithTheTerminalStalled, EndsTheRunAtOnceByTheSignalWithTheModesPutBack) {
  const auto& [c, signal_number] = GetParam();
  ScratchDir dir;
  write_file(dir / "text.txt", c.record ? "Hi\r\n" : many_fields());
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  const std::vector<std::pair<std::string_view, std::string_view>> answers = {
      {"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.txt"}};
  for (const auto& [prompt, answer] : answers) {
    if (prompt == c.stalled_at) break;
    ASSERT_TRUE(run.answer(prompt, answer));
  }
  ASSERT_TRUE(run.wait_for_prompt(c.stalled_at));
  run.term().stop_output();
  // In one write, so that the program reads the whole answer at once and
  // draws nothing before it has acted on it.
  run.term().send(std::string(c.answer) + "\r");
  // Long enough for the run to have ended, had its output gone out.
  run.term().pump(milliseconds(300));
  ASSERT_EQ(run.term().wait_exit(milliseconds(0)).how, e2e::ExitStatus::How::running);

  const auto sent = std::chrono::steady_clock::now();
  run.term().signal(signal_number);
  const e2e::ExitStatus status = run.wait_exit(std::chrono::seconds(5));
  const auto took = std::chrono::steady_clock::now() - sent;
  // The output stays stopped throughout: the end cannot have waited for it.
  // The program acts within 100 ms; the slack is for a loaded machine.
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_TRUE(status.killed_by(signal_number)) << status;
  EXPECT_EQ(describe_modes(run.term().termios_now()), describe_modes(run.term().initial_termios()));
  if (c.record) {
    EXPECT_EQ(read_file(dir / "book.txt"), *c.record);
  } else {
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"text.txt"});
  }
  run.term().start_output();
}

INSTANTIATE_TEST_SUITE_P(Stalls, SignalWithTheTerminalStalled,
                         testing::Combine(testing::ValuesIn(stall_cases),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const auto& tried) {
                           return std::string(std::get<0>(tried.param).name) + "_" +
                                  signal_name(std::get<1>(tried.param));
                         });

// The program under a job-control shell, working in `folder`.
e2e::PtyOptions under_job_shell(const std::filesystem::path& folder) {
  e2e::PtyOptions options = MkbookSession::options_in(folder);
  options.wrapper = {JOB_SHELL_BINARY};
  return options;
}

// The job shell's one child: the program.
pid_t job_of(pid_t shell) {
  std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
  pid_t job = -1;
  children >> job;
  return job;
}

// Waits, reading nothing from the terminal, until the program is in a state
// ("T" stopped; "Z?" ended, reaped by the job shell or not).
testing::AssertionResult wait_for_state(pid_t program, std::string_view states) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (states.find(proc_status::process_state(program)) != std::string_view::npos) {
      return testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return testing::AssertionFailure() << "the program did not reach the state " << states;
}

// ---- A terminal that takes no output, read again only after the signal ----

struct DroppedCase {
  const char* name;
  int signal_number;
  const char* states_after;  // as wait_for_state reads them
};

void PrintTo(const DroppedCase& c, std::ostream* out) { *out << c.name; }

class SignalWhileNothingIsRead : public testing::TestWithParam<DroppedCase> {};

// The echo of a long text waits for room; what waits is dropped, in the
// program and in the kernel, so that the end's bytes come right after what
// the pseudo-terminal had already taken in. A stop leaves it the same way.
TEST_P(SignalWhileNothingIsRead, DropsWhatWaitsAndTheEndsBytesComeNext) {
  const DroppedCase& c = GetParam();
  ScratchDir dir;
  write_file(dir / "long.txt", mkbook_e2e::long_echo().text);
  MkbookSession run(under_job_shell(dir.path()));
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  const pid_t program = job_of(run.term().child_pid());
  ASSERT_GT(program, 0);
  const std::size_t read_before = run.term().output().size();
  run.term().send(dialogue::typed_lines({"", "1", "1", "long.txt"}));
  ASSERT_TRUE(mkbook_e2e::wait_until_waiting_for_room(program));

  ASSERT_EQ(kill(program, c.signal_number), 0);
  ASSERT_TRUE(wait_for_state(program, c.states_after));
  ASSERT_TRUE(run.term().wait_until([&] { return run.term().cursor_visible(); })) << run.where();
  const std::string end = expect_dropped_then(run.term().output(), read_before, "\x1b[1;25r");
  // Nothing after the end's bytes, and the cursor in column 1 below the output.
  EXPECT_EQ(std::ranges::count(end, '\x18'), 1);
  EXPECT_TRUE(end.ends_with("\x1b[?25h"));
  EXPECT_EQ(run.term().cursor().col, 1);
  EXPECT_EQ(describe_modes(run.term().termios_now()), describe_modes(run.term().initial_termios()));

  if (c.signal_number == SIGTSTP) {
    ASSERT_EQ(kill(program, SIGCONT), 0);
    EXPECT_TRUE(run.wait_for_prompt("Save as:")) << run.where();
  } else {
    const e2e::ExitStatus status = run.wait_exit();
    EXPECT_TRUE(status.killed_by(c.signal_number)) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileNothingIsRead,
                         testing::Values(DroppedCase{"TERM", SIGTERM, "Z?"}, DroppedCase{"TSTP", SIGTSTP, "T"}),
                         [](const auto& tried) { return std::string(tried.param.name); });

// ---- Stop and continue ----

// Waits until the program is stopped. A stopped program writes nothing, so
// the terminal's output cannot be what wakes the wait.
testing::AssertionResult wait_until_stopped(e2e::PtyTerminal& term, pid_t program) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (proc_status::process_state(program) == 'T') return testing::AssertionSuccess();
    term.pump(milliseconds(5));
  }
  return testing::AssertionFailure() << "the program did not stop";
}

bool raw(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

struct StopCase {
  const char* name;
  int stop_signal;
  // What the terminal is in while the program is stopped: put back by the
  // program for SIGTSTP; SIGSTOP cannot be caught, and the shell puts its own
  // modes back.
  bool put_back_by_the_program;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopAndContinue : public testing::TestWithParam<StopCase> {};

TEST_P(StopAndContinue, LeavesTheTerminalAsAtTheEndThenTakesItAgainAndGoesOn) {
  const StopCase& c = GetParam();
  e2e::PtyOptions options = MkbookSession::default_options();
  options.wrapper = {JOB_SHELL_BINARY};
  MkbookSession run(options);
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().type("abc");
  ASSERT_TRUE(run.term().wait_for_row(4, "Title:abc"));
  const pid_t program = job_of(run.term().child_pid());
  ASSERT_GT(program, 0);
  const Rows shown = {banner_name, banner_author, "", "Title:abc"};

  ASSERT_EQ(kill(program, c.stop_signal), 0);
  ASSERT_TRUE(wait_until_stopped(run.term(), program));
  if (c.put_back_by_the_program) {
    ASSERT_TRUE(run.term().wait_until([&] { return run.term().cursor_visible(); }));
    run.term().pump(milliseconds(50));
    EXPECT_EQ(describe_modes(run.term().termios_now()), describe_modes(run.term().initial_termios()));
    EXPECT_EQ(run.term().cursor(), (e2e::CursorPos{5, 1}));
  } else {
    run.term().set_termios(run.term().initial_termios());
  }
  EXPECT_EQ(run.rows(), shown);

  const std::size_t bytes_before = run.term().bytes_received();
  ASSERT_EQ(kill(program, SIGCONT), 0);
  // Drawn again and raw again: the answer goes on where it was.
  ASSERT_TRUE(run.term().wait_until([&] { return run.term().bytes_received() > bytes_before; }));
  ASSERT_TRUE(run.wait_for_prompt("Title:abc"));
  EXPECT_TRUE(raw(run.term().termios_now()));
  EXPECT_EQ(run.rows(), shown);
  run.term().type("d\r");
  ASSERT_TRUE(run.answer_all({{"Intro:", ""}, {"Style:", ""}, {"File with Text:", ""}}));
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(4, 4), Rows{"Title:abcd"});
  EXPECT_EQ(describe_modes(run.term().termios_now()), describe_modes(run.term().initial_termios()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopAndContinue,
                         testing::Values(StopCase{"TSTP", SIGTSTP, true},
                                         StopCase{"STOP", SIGSTOP, false}),
                         [](const auto& tried) { return std::string(tried.param.name); });

// A stop while the program waits for the terminal to take a long echo: the
// terminal is put back, and after the continue the echo goes on to its end,
// the screen as it would be without the stop.
TEST(StopAndContinue, InTheMiddleOfALongEchoTheRestComesAsWithoutTheStop) {
  ScratchDir dir;
  const auto text_file = std::filesystem::canonical(dir.path()) / "long.txt";
  const mkbook_e2e::LongEcho echo = mkbook_e2e::long_echo();
  write_file(text_file, echo.text);
  MkbookSession run(under_job_shell(dir.path()));
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  const pid_t program = job_of(run.term().child_pid());
  ASSERT_GT(program, 0);
  run.term().send(dialogue::typed_lines({"", "1", "1", "long.txt"}));
  ASSERT_TRUE(mkbook_e2e::wait_in_the_middle_of(program, text_file, echo.text.size()));

  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(wait_until_stopped(run.term(), program));
  run.term().pump(milliseconds(50));
  EXPECT_EQ(describe_modes(run.term().termios_now()), describe_modes(run.term().initial_termios()));
  ASSERT_EQ(kill(program, SIGCONT), 0);
  ASSERT_TRUE(run.wait_for_prompt("Save as:")) << run.where();

  // The output area is rows 1 to 24, the last question at its bottom.
  Rows expected = {"", std::string(dialogue::advice_first_row), std::string(dialogue::advice_second_row), "",
                   "Save as:"};
  expected.insert(expected.begin(), echo.rows.end() - (24 - static_cast<long>(expected.size())), echo.rows.end());
  expected.push_back("");
  EXPECT_EQ(run.rows(1, 25), expected) << run.where();
  EXPECT_EQ(run.term().cursor(), (e2e::CursorPos{24, 9}));
}

// A text that ends in failure 15, and a terminal not read from its answer
// on: the rest of the echo and the report wait in the last flush when the
// stop comes.
struct RunEnd {
  e2e::ExitStatus status;
  Rows rows;
  e2e::CursorPos cursor;
};

RunEnd run_to_failure_15(bool stopped_at_the_last_flush) {
  ScratchDir dir;
  std::string text;
  for (int line = 0; line < 20000; ++line) {
    char row[64];
    std::snprintf(row, sizeof row, "line %06d abcdefghijklmnopqrstuvwxyz\r\n", line);
    text += row;
  }
  write_file(dir / "long.txt", text);
  MkbookSession run(under_job_shell(dir.path()));
  EXPECT_TRUE(run.wait_for_prompt("Title:"));
  const pid_t program = job_of(run.term().child_pid());
  run.term().send(dialogue::typed_lines({"", "1", "1", "long.txt"}));
  if (stopped_at_the_last_flush) {
    EXPECT_TRUE(mkbook_e2e::wait_until_waiting_for_room(program));
    EXPECT_EQ(kill(program, SIGTSTP), 0);
    EXPECT_TRUE(wait_for_state(program, "T"));
    EXPECT_EQ(kill(program, SIGCONT), 0);
  }
  RunEnd end{run.wait_exit(), run.rows(), run.term().cursor()};
  EXPECT_EQ(describe_modes(run.term().termios_now()), describe_modes(run.term().initial_termios()));
  return end;
}

TEST(StopAndContinue, AtTheLastFlushTheRunEndsAsItWouldWithoutTheStop) {
  const RunEnd without_stop = run_to_failure_15(false);
  ASSERT_FALSE(without_stop.rows.empty());
  ASSERT_EQ(without_stop.rows.back(), "Error 15 at pgm-ctr: 642");
  const RunEnd stopped = run_to_failure_15(true);
  EXPECT_TRUE(stopped.status.exited_with(0)) << stopped.status;
  EXPECT_EQ(stopped.rows, without_stop.rows);
  EXPECT_EQ(stopped.cursor, without_stop.cursor);
}

}  // namespace
