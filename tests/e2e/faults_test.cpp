// Faults the system brings into a real run: no free file handle, too little
// memory, a terminal that hangs up while a file is in use, a file that
// refuses to be read. Each run must end as the program says it ends: a
// failure report with the right number and position, the refusal at start,
// or the end by the signal, and never a crash.

#include "mkbook_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using mkbook_e2e::MemoryLimit;
using mkbook_e2e::statm_bytes;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::read_file;
using mkbook_e2e::Rows;
using mkbook_e2e::ScratchDir;
using mkbook_e2e::write_file;

constexpr std::uint64_t page = 4096;

// The descriptors the process holds, in order.
std::vector<int> descriptors_of(pid_t pid) {
  std::vector<int> held;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    held.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(held.begin(), held.end());
  return held;
}

void expect_modes_put_back(const e2e::PtyTerminal& term) {
  EXPECT_EQ(mkbook_e2e::describe_modes(term.termios_now()), mkbook_e2e::describe_modes(term.initial_termios()));
}

// A text whose fields fill the collected text to its limit of 32,750 bytes
// (a space and 32,749 bytes of fields), one field a line, so that every
// field is echoed on a row of its own and the text grows field by field.
std::string text_at_the_limit() {
  std::string text;
  std::size_t field_bytes = 0;
  for (int field = 0; field_bytes < 32749; ++field) {
    const std::size_t length = std::min<std::size_t>(40, 32749 - field_bytes);
    text += std::string(length, static_cast<char>('a' + field % 26)) + "\r\n";
    field_bytes += length;
  }
  return text;
}

// ---- A failure at an open or at the first read: reported, and the run ends cleanly. ----

struct OpenFault {
  const char* name;
  // The process's descriptor limit; 0 for none.
  int descriptor_limit;
  const char* text_file;
  // Whether the text is collected and the record's name asked.
  bool asks_for_the_record;
  // The rows below the last answer.
  Rows rows_after_answer;
};

void PrintTo(const OpenFault& fault, std::ostream* out) { *out << fault.name; }

class FaultAtAnOpen : public testing::TestWithParam<OpenFault> {};

TEST_P(FaultAtAnOpen, IsReportedBelowTheAnswerAndTheRunEndsCleanly) {
  const OpenFault& fault = GetParam();
#ifdef MKBOOK_SANITIZED
  if (fault.descriptor_limit != 0) GTEST_SKIP() << "the sanitizer holds descriptors of its own";
#endif
  ScratchDir dir;
  write_file(dir / "in.txt", "one,two\r\nthree\r\n");
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.stdout_path = dir / "stdout";
  if (fault.descriptor_limit != 0) {
    options.wrapper = {"prlimit", "--nofile=" + std::to_string(fault.descriptor_limit), "--"};
  }
  MkbookSession run(options);
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}}));
  ASSERT_TRUE(run.wait_for_prompt("File with Text:"));
  // At the question the program holds standard input, output and error,
  // the terminal and the two ends of its wake-up pipe: six descriptors, so
  // that a limit of 6 leaves none for the text file and 7 leaves one for the
  // text file and none for the record file.
  if (fault.descriptor_limit != 0) {
    EXPECT_EQ(descriptors_of(run.term().child_pid()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  }
  run.term().type(std::string(fault.text_file) + "\r");
  std::string last_answer = std::string("File with Text:") + fault.text_file;
  if (fault.asks_for_the_record) {
    ASSERT_TRUE(run.answer("Save as:", "out.txt"));
    last_answer = "Save as:out.txt";
  }

  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status << "\n" << run.term().stderr_text();
  EXPECT_EQ(run.rows_after(last_answer), fault.rows_after_answer) << run.where();
  // The cursor at the start of the row below the report, visible again.
  const int report_row = static_cast<int>(run.rows().size());
  EXPECT_EQ(run.term().cursor(), (e2e::CursorPos{report_row + 1, 1}));
  EXPECT_TRUE(run.term().cursor_visible());
  expect_modes_put_back(run.term());
  // Nothing created: no record file.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "stdout"}));
  EXPECT_EQ(read_file(dir / "stdout"), "");
  EXPECT_EQ(run.term().stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultAtAnOpen,
    testing::Values(
        OpenFault{"NoHandleForTheTextFile", 6, "in.txt", false, {"", "Error 67 at pgm-ctr: 559"}},
        OpenFault{"NoHandleForTheRecordFile", 7, "in.txt", true, {"", "Error 67 at pgm-ctr: 791"}},
        // A regular file whose first block, read at the open, is refused:
        // the program's own memory at address 0 gives EIO.
        OpenFault{"FirstBlockRefusedWithEIO", 0, "/proc/self/mem", false, {"", "Error 57 at pgm-ctr: 559"}}),
    [](const testing::TestParamInfo<OpenFault>& fault) { return std::string(fault.param.name); });

// ---- Too little memory: the refusal at start, a report, or a whole run; never a crash. ----

// Every position a failure report may name.
constexpr std::array<int, 52> report_positions = {
    101, 110, 121, 132, 177, 204, 215, 226, 257, 286, 356, 376, 387, 398, 411, 430, 480, 503,
    559, 580, 599, 621, 642, 662, 673, 684, 695, 725, 791, 809, 813, 816, 846, 850, 853, 868,
    872, 875, 901, 905, 908, 923, 927, 930, 945, 949, 952, 970, 974, 977, 984, 991};

struct Tally {
  int refused = 0;
  int reported = 0;
  int completed = 0;
};

e2e::PtyOptions limited(const ScratchDir& dir, const MemoryLimit& limit, std::uint64_t bytes) {
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.stdout_path = dir / "stdout";
  options.wrapper = {"prlimit", std::string(limit.prlimit_option) + "=" + std::to_string(bytes), "--"};
  return options;
}

// Whether the system can start the program under `bytes` of the limit:
// below some limit its loader fails before the program's first instruction,
// and not even --version is answered. That one word makes the start take
// no less room than the dialogue's, which has none.
// True when the system can start the program under the limit: it runs its
// own code, to show its version or to refuse for too little memory.
bool program_starts_under(const MemoryLimit& limit, std::uint64_t bytes) {
  ScratchDir dir;
  e2e::PtyTerminal run(MKBOOK_BINARY, {"--version"}, limited(dir, limit, bytes));
  const e2e::ExitStatus status = run.wait_exit();
  if (status.exited_with(1)) return run.stderr_text() == "mkbook: Program too big\n";
  return status.exited_with(0) && read_file(dir / "stdout").value_or("").starts_with("mkbook ");
}

// One whole run with the text at the limit under `bytes` of the limit; checks
// that it ends in one of the three ways and counts which.
void check_run_under(const MemoryLimit& limit, std::uint64_t bytes, const std::string& text,
                     const std::string& record, Tally& tally) {
  SCOPED_TRACE(std::string(limit.prlimit_option) + "=" + std::to_string(bytes));
  ScratchDir dir;
  write_file(dir / "text.txt", text);
  MkbookSession run(limited(dir, limit, bytes));
  const bool asked_all = run.answer_all(
      {{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.txt"}, {"Save as:", "book.txt"}});
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status << "\n" << run.term().stderr_text();
  EXPECT_EQ(run.term().stderr_text(), "");
  expect_modes_put_back(run.term());
  EXPECT_TRUE(run.term().cursor_visible());

  const std::string said = read_file(dir / "stdout").value_or("");
  if (said == "Program too big") {
    ++tally.refused;
    EXPECT_EQ(run.term().bytes_received(), 0U);
    EXPECT_FALSE(std::filesystem::exists(dir / "book.txt"));
    return;
  }
  EXPECT_EQ(said, "");
  const Rows rows = run.rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(run.term().cursor(), (e2e::CursorPos{static_cast<int>(rows.size()) + 1, 1})) << run.where();
  static const std::regex report(R"(Error 7 at pgm-ctr: (\d+))");
  std::smatch found;
  if (std::regex_match(rows.back(), found, report)) {
    ++tally.reported;
    const int position = std::stoi(found[1].str());
    EXPECT_NE(std::find(report_positions.begin(), report_positions.end(), position), report_positions.end())
        << rows.back();
    ASSERT_GE(rows.size(), 2U);
    EXPECT_EQ(rows[rows.size() - 2], "") << run.where();
    return;
  }
  ++tally.completed;
  EXPECT_TRUE(asked_all) << run.where();
  EXPECT_EQ(rows.back(), "Save as:book.txt") << run.where();
  EXPECT_EQ(read_file(dir / "book.txt"), record);
}

class FaultMemoryLimit : public testing::TestWithParam<MemoryLimit> {};

// Finds the lowest limit under which the first question comes, then runs the
// whole dialogue with the largest text under every page of limit from a
// little above it down to where the system cannot start the program at all.
// Just above that floor a limit leaves too little room for the heap to grow
// at all: it must be refused as well, not end in a crash at the first
// allocation.
//
// In this build no limit in that window brings "Error 7": everything a run
// allocates (the collected text of at most 32,750 bytes, the fields, the
// answers) fits in the heap that is already mapped when the first question
// is shown, so a limit either refuses the program at start or lets the run
// finish. The test therefore holds every run to the weaker property: exit
// status 0 and the terminal put back, with either the refusal on standard
// output and nothing drawn, or a well-formed "Error 7" report at a position
// of the program, or the whole run with the record the unlimited run writes.
TEST_P(FaultMemoryLimit, EveryLimitEndsTheRunCleanly) {
#ifdef MKBOOK_SANITIZED
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit tried here";
#endif
  const MemoryLimit& limit = GetParam();
  const std::string text = text_at_the_limit();

  // The unlimited run: its size at the first question and its record.
  std::uint64_t size_at_question = 0;
  std::string record;
  {
    ScratchDir dir;
    write_file(dir / "text.txt", text);
    e2e::PtyOptions options = MkbookSession::options_in(dir.path());
    MkbookSession run(options);
    ASSERT_TRUE(run.wait_for_prompt("Title:"));
    size_at_question = statm_bytes(run.term().child_pid(), limit.statm_field);
    ASSERT_TRUE(run.answer_all(
        {{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.txt"}, {"Save as:", "book.txt"}}));
    ASSERT_TRUE(run.wait_exit().exited_with(0));
    record = read_file(dir / "book.txt").value_or("");
    ASSERT_TRUE(record.ends_with(std::string(29, text[text.size() - 3]) + "\"\r\n")) << record.size();
  }

  const auto question_comes = [&](std::uint64_t bytes) {
    ScratchDir dir;
    MkbookSession run(limited(dir, limit, bytes));
    return static_cast<bool>(run.wait_for_prompt("Title:"));
  };
  std::uint64_t too_little = size_at_question - 128 * page;
  std::uint64_t enough = size_at_question + 16 * page;
  ASSERT_FALSE(question_comes(too_little)) << too_little;
  ASSERT_TRUE(question_comes(enough)) << enough;
  while (enough - too_little > page) {
    const std::uint64_t middle = too_little + (enough - too_little) / page / 2 * page;
    (question_comes(middle) ? enough : too_little) = middle;
  }

  Tally tally;
  for (std::uint64_t bytes = enough + 24 * page; program_starts_under(limit, bytes); bytes -= page) {
    check_run_under(limit, bytes, text, record, tally);
    if (HasFatalFailure()) return;
  }
  RecordProperty("refused", tally.refused);
  RecordProperty("reported", tally.reported);
  RecordProperty("completed", tally.completed);
  EXPECT_GT(tally.refused, 0);
  EXPECT_GT(tally.reported + tally.completed, 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, FaultMemoryLimit,
                         mkbook_e2e::both_memory_limits,
                         [](const testing::TestParamInfo<MemoryLimit>& limit) {
                           return std::string(limit.param.name);
                         });

// ---- A hang-up while a file is in use. ----

TEST(FaultHangUp, InTheMiddleOfTheTextEndsTheRunByTheSignalBeforeTheRecordIsAsked) {
  ScratchDir dir;
  const std::string fifo = dir / "text.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.wrapper = {"prlimit", "--core=0", "--"};
  MkbookSession run(options);
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.fifo"}}));
  const e2e::UniqueFd writer = run.open_fifo_writer(fifo);
  ASSERT_TRUE(writer.valid()) << "the program did not open the FIFO";
  const std::string fields = "alpha,beta\r\ngamma\r\n";
  ASSERT_EQ(write(writer.get(), fields.data(), fields.size()), static_cast<ssize_t>(fields.size()));
  // The fields are echoed; the program waits for the next byte.
  ASSERT_TRUE(run.term().wait_until(
      [&] { return run.rows_after("File with Text:") == Rows{"alpha", "beta", "gamma"}; }))
      << run.where();

  run.term().hang_up();
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.killed_by(SIGHUP)) << status << "\n" << run.term().stderr_text();
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"text.fifo"}));
}

TEST(FaultHangUp, WhileARecordLineWaitsForItsReaderEndsTheRunWithWhatWasWritten) {
  const std::string text = text_at_the_limit();
  std::string record;
  {
    ScratchDir dir;
    write_file(dir / "text.txt", text);
    e2e::PtyOptions options = MkbookSession::options_in(dir.path());
    MkbookSession run(options);
    ASSERT_TRUE(run.answer_all(
        {{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.txt"}, {"Save as:", "book.txt"}}));
    ASSERT_TRUE(run.wait_exit().exited_with(0));
    record = read_file(dir / "book.txt").value_or("");
  }

  ScratchDir dir;
  write_file(dir / "text.txt", text);
  const std::string fifo = dir / "record.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader that is there from the start and never reads while the program
  // runs, on a pipe of two pages: the collected text's line of 32,750 bytes
  // goes out only partly, then its write waits for room that never comes.
  const e2e::UniqueFd reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());
  ASSERT_GE(fcntl(reader.get(), F_SETPIPE_SZ, static_cast<int>(2 * page)), 0);
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
  options.wrapper = {"prlimit", "--core=0", "--"};
  MkbookSession run(options);
  ASSERT_TRUE(run.answer_all(
      {{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "text.txt"}, {"Save as:", "record.fifo"}}));
  // The lines before the text's take a few bytes: a page in the pipe means
  // the write of the text's line has begun and is waiting.
  const auto text_line_in_part = [&] {
    int waiting = 0;
    return ioctl(reader.get(), FIONREAD, &waiting) == 0 && static_cast<std::uint64_t>(waiting) >= page;
  };
  ASSERT_TRUE(run.term().wait_until(text_line_in_part)) << run.where();

  run.term().hang_up();
  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.killed_by(SIGHUP)) << status << "\n" << run.term().stderr_text();
  // What the program wrote stays in the pipe: the start of the record.
  std::string received;
  char bytes[4096];
  for (ssize_t got = 0; (got = read(reader.get(), bytes, sizeof bytes)) > 0;) {
    received.append(bytes, static_cast<std::size_t>(got));
  }
  EXPECT_GE(received.size(), page);
  EXPECT_LT(received.size(), record.size());
  EXPECT_TRUE(record.starts_with(received)) << received.size() << " bytes received";
}

}  // namespace
