// Every allocation of a run refused, the N-th alone and the N-th with every
// one after it, by a shim preloaded into the real program: the C++ runtime's
// and libtinfo's allocations as well as the program's own. Each run ends in
// the book, in failure 7 or in "Program too big", never in an abort, and the
// terminal is left as it was found. libtinfo's own end while it reads the
// terminal's entry (its exit or its crash), before the terminal is touched,
// is the one end that the program cannot make its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "batch_run.hpp"
#include "mkbook_session.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

namespace {

#ifdef MKBOOK_ALLOCATION_SHIM

using e2e::BatchRun;
using e2e::PtyOptions;
using mkbook_e2e::describe_modes;
using mkbook_e2e::MkbookSession;
using scratch::read_file;
using scratch::ScratchDir;
using scratch::write_file;

const std::string text = "Hello, world\r\n";
const std::string record = scratch::record("\"Untitled\"", "0", "0", "0", "\" Helloworld\"");
// Names longer than a string holds in place, so that each takes an allocation.
const std::string text_name = "a-text-file-with-a-long-name.txt";
const std::string record_name = "the-record-file-with-a-long-name.txt";

enum class Refusal { once, from_then_on };

// The environment of a run under the shim: nothing refused (0), or the N-th.
std::vector<std::string> shim_environment(long nth, Refusal refusal, const std::string& count_path = "") {
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + MKBOOK_ALLOCATION_SHIM};
  if (nth > 0) {
    env.push_back("MKBOOK_REFUSE_ALLOCATION=" + std::to_string(nth) + (refusal == Refusal::once ? " once" : " on"));
  }
  if (!count_path.empty()) env.push_back("MKBOOK_COUNT_ALLOCATIONS=" + count_path);
  return env;
}

long count_in(const std::string& path) {
  const auto written = read_file(path);
  return written ? std::stol(*written) : 0;
}

// Runs `each` for every N from 1 to one past the count, both ways, a few at
// a time; each returns what was wrong with its run, or nothing.
std::vector<std::string> sweep(long allocations, const std::function<std::string(long, Refusal)>& each) {
  std::vector<std::future<std::string>> runs;
  std::vector<std::string> wrong;
  for (long nth = 1; nth <= allocations + 1; ++nth) {
    for (const Refusal refusal : {Refusal::once, Refusal::from_then_on}) {
      runs.push_back(std::async(std::launch::async, each, nth, refusal));
      if (runs.size() == 8) {
        for (auto& run : runs) wrong.push_back(run.get());
        runs.clear();
      }
    }
  }
  for (auto& run : runs) wrong.push_back(run.get());
  std::erase(wrong, std::string());
  return wrong;
}

std::string describe(long nth, Refusal refusal) {
  return "allocation " + std::to_string(nth) + (refusal == Refusal::once ? " refused alone" : " refused from then on");
}

// ---- Without questions ----

std::string book_without_questions(long nth, Refusal refusal, const std::string& count_path = "") {
  ScratchDir dir("allocation-sweep");
  write_file(dir / text_name, text);
  const BatchRun run = e2e::run_batch({"-o", record_name, text_name},
                                      {.cwd = dir.path().string(), .env = shim_environment(nth, refusal, count_path)});
  const std::string what = describe(nth, refusal) + ": ";
  if (run.status.exited_with(0)) {
    if (read_file(dir / record_name) != record || !run.err.empty()) return what + "status 0 without the book: " + run.err;
    return "";
  }
  if (!run.status.exited_with(1)) return what + run.status.describe() + " " + run.err;
  const bool too_big = run.err == "mkbook: Program too big\n";
  const bool failure_7 = run.err.starts_with("mkbook: Error 7 at pgm-ctr: ") && run.err.ends_with(": out of memory\n") &&
                         std::count(run.err.begin(), run.err.end(), '\n') == 1;
  if (!too_big && !failure_7) return what + "status 1 with " + run.err;
  return "";
}

// A run with nothing refused counts the allocations; then each of them is
// refused in turn, alone and from then on.
void expect_every_refusal_to_end_well(const std::function<std::string(long, Refusal, const std::string&)>& run) {
  ScratchDir counts("allocation-sweep");
  ASSERT_EQ(run(0, Refusal::once, counts / "count"), "");
  const long allocations = count_in(counts / "count");
  ASSERT_GT(allocations, 4) << "the shim counted no allocation";
  const auto wrong = sweep(allocations, [&run](long nth, Refusal refusal) { return run(nth, refusal, ""); });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " runs went wrong, the first: " << wrong.front();
}

TEST(AllocationSweep, EveryRefusedAllocationEndsABookWithoutQuestionsInTheBookOrAReport) {
  expect_every_refusal_to_end_well(book_without_questions);
}

// Checking the record: the line, or a report and no line.
std::string check_of_the_record(long nth, Refusal refusal, const std::string& count_path = "") {
  ScratchDir dir("allocation-sweep");
  write_file(dir / record_name, record);
  const BatchRun run = e2e::run_batch({"--check", record_name},
                                      {.cwd = dir.path().string(), .env = shim_environment(nth, refusal, count_path)});
  const std::string what = describe(nth, refusal) + ": ";
  if (run.status.exited_with(0)) {
    const std::string line = "'" + record_name + "': book record: title 'Untitled', intro none, style book, 11 bytes of text\n";
    if (run.out != line || !run.err.empty()) return what + "status 0 with " + run.out + run.err;
    return "";
  }
  if (!run.status.exited_with(1) || !run.out.empty()) return what + run.status.describe() + " " + run.out + run.err;
  const bool too_big = run.err == "mkbook: Program too big\n";
  const bool failure_7 = run.err.starts_with("mkbook: Error 7 at pgm-ctr: ") && run.err.ends_with(": out of memory\n") &&
                         std::count(run.err.begin(), run.err.end(), '\n') == 1;
  if (!too_big && !failure_7) return what + "status 1 with " + run.err;
  return "";
}

TEST(AllocationSweep, EveryRefusedAllocationEndsACheckInItsLineOrAReport) {
  expect_every_refusal_to_end_well(check_of_the_record);
}

// ---- The dialogue ----

// The last row that holds anything.
std::string last_row(const e2e::PtyTerminal& term) {
  for (int row = term.rows(); row >= 1; --row) {
    if (const std::string shown = term.row_text(row); !shown.empty()) return shown;
  }
  return "";
}

std::string dialogue(long nth, Refusal refusal, const std::string& count_path = "") {
  ScratchDir dir("allocation-sweep");
  write_file(dir / text_name, text);
  PtyOptions options = MkbookSession::options_in(dir.path());
  options.stdout_path = "";  // "Program too big" is shown on the terminal
  // The keys are typed before the program takes the terminal: unechoed, they
  // leave the screen to the program.
  options.modes->c_lflag &= ~static_cast<tcflag_t>(ECHO);
  for (const auto& variable : shim_environment(nth, refusal, count_path)) options.env.push_back(variable);
  MkbookSession run(options);
  // Every answer typed at once: the keys wait for their questions.
  run.term().type("\r1\r1\r" + text_name + "\r" + record_name + "\r");
  const e2e::ExitStatus status = run.term().wait_exit();
  const std::string what = describe(nth, refusal) + ": ";
  if (describe_modes(run.term().termios_now()) != describe_modes(run.term().initial_termios())) {
    return what + "the terminal's modes were not put back";
  }
  const std::string shown = last_row(run.term());
  if (status.exited_with(0)) {
    if (shown.starts_with("Error 7 at pgm-ctr: ") || shown == "Program too big") return "";
    if (read_file(dir / record_name) == record) return "";
    return what + "status 0 without the book or a report; the last row: " + shown + "\n" + run.term().screen_text();
  }
  // libtinfo's own end while it reads the entry: the terminal untouched.
  const bool libtinfo_end = status.exited_with(1) || status.killed_by(SIGSEGV);
  if (libtinfo_end && run.term().output().empty()) return "";
  return what + status.describe() + "; the last row: " + shown;
}

TEST(AllocationSweep, EveryRefusedAllocationEndsTheDialogueInTheBookOrAReportWithTheTerminalAsFound) {
  expect_every_refusal_to_end_well(dialogue);
}

#else

TEST(AllocationSweep, NeedsTheAllocationShim) {
  GTEST_SKIP() << "the allocation shim is not built with the sanitizers, whose allocator it would fight";
}

#endif

}  // namespace
