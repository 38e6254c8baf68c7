// How a run ends when it is not the dialogue that ends it: signals from
// outside, a crash, the terminal hung up; and the refusals at start, which
// touch neither the screen nor the terminal's modes.

#include "batch_run.hpp"
#include "failure/startup.hpp"
#include "mkbook_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using mkbook_e2e::MemoryLimit;
using mkbook_e2e::statm_bytes;
using mkbook_e2e::banner_author;
using mkbook_e2e::banner_name;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::Rows;
using mkbook_e2e::ScratchDir;

// A run in a scratch directory without core files: some of these signals
// would leave one.
e2e::PtyOptions options_in(const ScratchDir& dir) {
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.wrapper = {"prlimit", "--core=0", "--"};
  return options;
}

// ---- Signals at a question: the program ends by the signal itself, the terminal put back. ----

// The program started by a shell that ignores the signal first, as nohup
// and a shell's background jobs do.
e2e::PtyOptions ignoring(const ScratchDir& dir, int signal_number) {
  e2e::PtyOptions options = options_in(dir);
  options.wrapper.insert(options.wrapper.end(),
                         {"sh", "-c", "trap '' " + std::to_string(signal_number) + "; exec \"$@\"", "sh"});
  return options;
}

// A test's name for its signal: SIGTERM is TERM, a real-time signal RT and its number.
std::string any_signal_name(const testing::TestParamInfo<int>& sig) {
  const char* name = sigabbrev_np(sig.param);
  return name != nullptr ? std::string(name) : "RT" + std::to_string(sig.param);
}

// The signal at the first question ends the run by that signal, the terminal
// put back.
void expect_end_by_signal(int signal_number, const e2e::PtyOptions& options) {
  MkbookSession run(options);
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().type("abc");
  ASSERT_TRUE(run.term().wait_for_row(4, "Title:abc"));

  run.term().signal(signal_number);
  const e2e::ExitStatus status = run.wait_exit(std::chrono::seconds(5));
  EXPECT_TRUE(status.killed_by(signal_number)) << status;
  EXPECT_EQ(mkbook_e2e::describe_modes(run.term().termios_now()),
            mkbook_e2e::describe_modes(run.term().initial_termios()));
  EXPECT_TRUE(run.term().cursor_visible());
  EXPECT_FALSE(run.term().alt_screen_used());
  // Putting the terminal back draws nothing again, and leaves the cursor
  // below the last output, where the shell's message starts.
  EXPECT_EQ(run.rows(), (Rows{banner_name, banner_author, "", "Title:abc"}));
  EXPECT_EQ(run.term().cursor(), (e2e::CursorPos{5, 1}));
}

class SignalAtAQuestion : public testing::TestWithParam<int> {};

TEST_P(SignalAtAQuestion, EndsTheRunByThatSignalWithTheTerminalPutBack) {
  ScratchDir dir;
  expect_end_by_signal(GetParam(), options_in(dir));
}

INSTANTIATE_TEST_SUITE_P(FromOutside, SignalAtAQuestion,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         any_signal_name);

// A crash signal, sent from outside so that it comes at a known moment.
INSTANTIATE_TEST_SUITE_P(Crash, SignalAtAQuestion,
                         testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGABRT),
                         any_signal_name);

// Every other signal whose default action ends the program.
INSTANTIATE_TEST_SUITE_P(OtherFatal, SignalAtAQuestion,
                         testing::Values(SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                         SIGPWR, SIGTRAP, SIGSYS, SIGSTKFLT, SIGIO, SIGRTMIN,
                                         SIGRTMAX),
                         any_signal_name);

// ---- A signal the program was started with ignored (nohup, a background job). ----

class IgnoredAtStart : public testing::TestWithParam<int> {};

TEST_P(IgnoredAtStart, StaysIgnoredAndTheDialogueGoesOn) {
  const int signal_number = GetParam();
  ScratchDir dir;
  MkbookSession run(ignoring(dir, signal_number));
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  run.term().type("abc");
  ASSERT_TRUE(run.term().wait_for_row(4, "Title:abc"));
  run.term().signal(signal_number);
  run.term().type("d\r");
  ASSERT_TRUE(run.answer_all({{"Intro:", ""}, {"Style:", ""}, {"File with Text:", ""}}));
  const e2e::ExitStatus status = run.wait_exit(std::chrono::seconds(5));
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.term().row_text(4), "Title:abcd");
}

INSTANTIATE_TEST_SUITE_P(FromOutside, IgnoredAtStart,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN),
                         any_signal_name);

// The program's own faults end it all the same, the terminal put back: the
// system would not let them be ignored.
class FaultIgnoredAtStart : public testing::TestWithParam<int> {};

TEST_P(FaultIgnoredAtStart, StillEndsTheRunWithTheTerminalPutBack) {
  ScratchDir dir;
  expect_end_by_signal(GetParam(), ignoring(dir, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Crash, FaultIgnoredAtStart, testing::Values(SIGSEGV, SIGABRT), any_signal_name);

// ---- The terminal hangs up: the dialogue cannot go on. ----

struct HangUpCase {
  const char* name;
  bool during_the_echo;  // else at the first question
  bool sighup_ignored;   // as under nohup
};

void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }

class HangUp : public testing::TestWithParam<HangUpCase> {};

// The run ends by SIGHUP, as the system sends it; where SIGHUP was ignored
// it is never raised, and the run ends by a plain exit with status 1.
TEST_P(HangUp, EndsTheRunAsATerminationWithoutRaisingAnIgnoredSignal) {
  const HangUpCase& c = GetParam();
  ScratchDir dir;
  const auto text_file = std::filesystem::canonical(dir.path()) / "long.txt";
  const std::string text = mkbook_e2e::long_echo().text;
  mkbook_e2e::write_file(text_file, text);
  MkbookSession run(c.sighup_ignored ? ignoring(dir, SIGHUP) : options_in(dir));
  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  const pid_t program = run.term().child_pid();
  if (c.during_the_echo) {
    run.term().send(dialogue::typed_lines({"", "1", "1", "long.txt"}));
    ASSERT_TRUE(mkbook_e2e::wait_in_the_middle_of(program, text_file, text.size()));
  }
  run.term().hang_up();
  const e2e::ExitStatus status = run.wait_exit();
  if (c.sighup_ignored) {
    EXPECT_TRUE(status.exited_with(1)) << status;
  } else {
    EXPECT_TRUE(status.killed_by(SIGHUP)) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, HangUp,
                         testing::Values(HangUpCase{"AtAQuestion", false, false},
                                         HangUpCase{"AtAQuestionUnderNohup", false, true},
                                         HangUpCase{"DuringTheEchoUnderNohup", true, true}),
                         [](const auto& tried) { return std::string(tried.param.name); });

TEST(SignalEnd, ASignalWhileTheProgramWaitsForTheTextEndsTheRunToo) {
  ScratchDir dir;
  const std::string fifo = dir / "text.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  MkbookSession run(options_in(dir));
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.fifo"}}));
  // The program waits for bytes that never come.
  e2e::UniqueFd writer = run.open_fifo_writer(fifo);
  ASSERT_TRUE(writer.valid()) << "the program did not open the FIFO";

  run.term().signal(SIGTERM);
  const e2e::ExitStatus status = run.wait_exit(std::chrono::seconds(5));
  EXPECT_TRUE(status.killed_by(SIGTERM)) << status;
  EXPECT_EQ(mkbook_e2e::describe_modes(run.term().termios_now()),
            mkbook_e2e::describe_modes(run.term().initial_termios()));
  EXPECT_TRUE(run.term().cursor_visible());
}

// ---- Refusals at start. ----

class TooLittleMemory : public testing::TestWithParam<MemoryLimit> {};

TEST_P(TooLittleMemory, RefusesOnStandardOutputWithoutTouchingTheTerminal) {
#ifdef MKBOOK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer needs more address space than any limit that tests the room";
#endif
  const MemoryLimit& limit = GetParam();
  ScratchDir dir;
  const std::string output = dir / "output";

  // The refusal comes when the limit leaves less than about 86 KiB above
  // what the program uses at start, which is less than it uses at its first
  // question. Lower the limit from there until the program refuses.
  std::uint64_t size_at_question = 0;
  {
    MkbookSession run;
    ASSERT_TRUE(run.wait_for_prompt("Title:"));
    size_at_question = statm_bytes(run.term().child_pid(), limit.statm_field);
  }
  constexpr std::uint64_t step = 16 * 1024;
  for (std::uint64_t bytes = size_at_question + 4 * step; bytes > 4 * step; bytes -= step) {
    e2e::PtyOptions options = MkbookSession::default_options();
    options.stdout_path = output;
    options.wrapper = {"prlimit", std::string(limit.prlimit_option) + "=" + std::to_string(bytes), "--"};
    MkbookSession run(options);
    if (run.term().wait_for_text("Title:")) continue;  // enough memory
    const e2e::ExitStatus status = run.wait_exit();
    const std::string said = mkbook_e2e::read_file(output).value_or("");
    if (said.empty() && status.exited_with(0)) continue;  // ran, and failed for want of memory

    SCOPED_TRACE(std::string(limit.prlimit_option) + "=" + std::to_string(bytes));
    EXPECT_EQ(said, "Program too big");
    EXPECT_TRUE(status.exited_with(0)) << status << "\n" << run.term().stderr_text();
    EXPECT_EQ(run.term().bytes_received(), 0U);
    EXPECT_EQ(mkbook_e2e::describe_modes(run.term().termios_now()),
              mkbook_e2e::describe_modes(run.term().initial_termios()));
    return;
  }
  FAIL() << "no limit below " << size_at_question + 4 * step << " bytes brought the refusal";
}

INSTANTIATE_TEST_SUITE_P(Limits, TooLittleMemory,
                         mkbook_e2e::both_memory_limits,
                         [](const testing::TestParamInfo<MemoryLimit>& limit) {
                           return std::string(limit.param.name);
                         });

// The stack limit, soft and hard, that the program starts under.
std::vector<std::string> stack_limited_to(std::uint64_t bytes) {
  return {"prlimit", "--stack=" + std::to_string(bytes), "--"};
}

struct StackCase {
  const char* name;
  std::uint64_t bytes;
  bool refused;
};

void PrintTo(const StackCase& c, std::ostream* out) { *out << c.name; }

// The bound is the program's own, as this build of it has it. Just below it
// is a KiB below, the step of ulimit -s: AddressSanitizer cannot start under
// a limit that is not a multiple of 8 bytes.
const std::vector<StackCase> stack_cases = {
    {"WhereTheCommandLineCrashed", 64 * 1024, true},
    {"WhereTheDialogueCrashed", 114 * 1024, true},
    {"JustBelowTheBound", failure::stack_limit_needed - 1024, true},
    {"AtTheBound", failure::stack_limit_needed, false},
    {"AboveTheBound", 2 * failure::stack_limit_needed, false},
};

// A byte outside ASCII loads the character set when it is shown.
constexpr std::string_view text_outside_ascii = "Hello, caf\xc3\xa9\r\n";

class StackLimit : public testing::TestWithParam<StackCase> {};

// Below the bound the refusal comes before the terminal is touched; from it
// on, the deepest runs end as they do without a limit: the terminal's entry
// read, the character set loaded, a failure raised and its report drawn.
TEST_P(StackLimit, TheDialogueRefusesBelowTheBoundAndRunsWholeFromIt) {
  const StackCase& c = GetParam();
  ScratchDir dir;
  mkbook_e2e::write_file(dir / "in.txt", text_outside_ascii);
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.stdout_path = dir / "stdout";
  options.wrapper = stack_limited_to(c.bytes);
  {
    MkbookSession run(options);
    if (c.refused) {
      const e2e::ExitStatus status = run.wait_exit();
      EXPECT_TRUE(status.exited_with(0)) << status << "\n" << run.term().stderr_text();
      EXPECT_EQ(mkbook_e2e::read_file(dir / "stdout"), "Program too big");
      EXPECT_EQ(run.term().bytes_received(), 0U);
      EXPECT_EQ(mkbook_e2e::describe_modes(run.term().termios_now()),
                mkbook_e2e::describe_modes(run.term().initial_termios()));
      return;
    }
    EXPECT_TRUE(run.answer_all(
        {{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "in.txt"}, {"Save as:", "book.txt"}}));
    const e2e::ExitStatus status = run.wait_exit();
    EXPECT_TRUE(status.exited_with(0)) << status << "\n" << run.term().stderr_text();
    EXPECT_TRUE(std::filesystem::exists(dir / "book.txt"));
  }
  MkbookSession report(options);
  EXPECT_TRUE(report.answer_all({{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "missing.txt"}}));
  const e2e::ExitStatus status = report.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status << "\n" << report.term().stderr_text();
  EXPECT_EQ(report.rows().back(), "Error 53 at pgm-ctr: 559") << report.where();
}

TEST_P(StackLimit, TheCommandLineRefusesBelowTheBoundAndRunsWholeFromIt) {
  const StackCase& c = GetParam();
  ScratchDir dir;
  mkbook_e2e::write_file(dir / "in.txt", text_outside_ascii);
  e2e::BatchOptions options;
  options.cwd = dir.path().string();
  options.wrapper = stack_limited_to(c.bytes);
  const e2e::BatchRun made = e2e::run_batch({"-v", "-o", "book.txt", "in.txt"}, options);
  if (c.refused) {
    EXPECT_TRUE(made.status.exited_with(1)) << made.status;
    EXPECT_EQ(made.err, "mkbook: Program too big\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "book.txt"));
    return;
  }
  EXPECT_TRUE(made.status.exited_with(0)) << made.status << "\n" << made.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "book.txt"));
  const e2e::BatchRun failed = e2e::run_batch({"-o", "book.txt", "missing.txt"}, options);
  EXPECT_TRUE(failed.status.exited_with(1)) << failed.status;
  EXPECT_EQ(failed.err, "mkbook: Error 53 at pgm-ctr: 559: 'missing.txt': file not found\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, StackLimit, testing::ValuesIn(stack_cases),
                         [](const testing::TestParamInfo<StackCase>& c) { return std::string(c.param.name); });

TEST(StartupRefusal, WithoutAControllingTerminalOneLineGoesToStandardError) {
  // A new session has no controlling terminal.
  const e2e::BatchRun run = e2e::run_batch({}, {.time_limit = std::chrono::seconds(10)});
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
