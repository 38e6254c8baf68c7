// The book record file on the real program: the answers a user types on the
// terminal, and the bytes that end up in the file (or on the device) named
// at "Save as:", or the failure report when the output cannot be written.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mkbook_session.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"
#include "tmpfs_mount.hpp"

namespace {

using dialogue::typed_lines;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::start_mkbook;
using scratch::text_item;
using scratch::read_file;
using scratch::record;
using scratch::ScratchDir;
using scratch::write_file;
using scratch::Mount;

// Title: Enter, Intro: 1, Style: 1, a text file holding 'Hi': the record of
// 28 bytes.
const std::string record_of_28_bytes =
    "\x22\x55\x6E\x74\x69\x74\x6C\x65\x64\x22\x0D\x0A"
    "\x30\x0D\x0A"
    "\x30\x0D\x0A"
    "\x30\x0D\x0A"
    "\x22\x20\x48\x69\x22\x0D\x0A";

// Answers the questions up to "Save as:" for a text file `text_file`, the
// title, intro and style as the record of 28 bytes has them.
std::string answers_up_to_save_as(std::string_view text_file) {
  return typed_lines({"", "1", "1", text_file});
}

// Runs the dialogue of the record of 28 bytes in `dir` and answers "Save as:" with
// `output`. The program has ended when it returns.
std::unique_ptr<MkbookSession> run_with_output(const ScratchDir& dir, std::string_view output,
                                             PtyOptions options = {}) {
  if (!std::filesystem::exists(dir / "in.txt")) write_file(dir / "in.txt", "Hi\r\n");
  options.cwd = dir.path().string();
  auto run = start_mkbook(options);
  run->term().send(answers_up_to_save_as("in.txt"));
  EXPECT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  run->term().send(typed_lines({output}));
  const e2e::ExitStatus status = run->wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  return run;
}

// ---- The typical run ----

TEST(RecordE2eTypicalRun, TheWholeDialogueAndTheRecordInTheWorkingDirectory) {
  ScratchDir dir("record-e2e");
  write_file(dir / "hello.txt", "Hello, world\r\n");
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.intro = "2";
  answers.intro_name = "intro()";
  auto run = start_mkbook({.cwd = dir.path().string()});
  ASSERT_TRUE(run->answer_dialogue(answers));
  const e2e::ExitStatus status = run->wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;

  std::vector<std::string> screen = dialogue::rows_of(answers, {"Hello", "world"});
  screen.resize(25);
  EXPECT_EQ(run->rows(1, 25), screen);
  EXPECT_EQ(run->term().cursor(), (e2e::CursorPos{23, 1}));
  EXPECT_EQ(read_file(dir / "untitled.txt"),
            "\"Untitled\"\r\n\"intro()\"\r\n1\r\n0\r\n\" Helloworld\"\r\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"hello.txt", "untitled.txt"}));
}

// While the output name is asked, the text file is still open; the record is
// complete once the program has ended.
TEST(RecordE2eTypicalRun, TheTextFileStaysOpenWhileTheOutputNameIsAsked) {
  ScratchDir dir("record-e2e");
  write_file(dir / "in.txt", "Hi\r\n");
  auto run = start_mkbook({.cwd = dir.path().string()});
  run->term().send(answers_up_to_save_as("in.txt"));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();

  bool text_file_open = false;
  const auto fds = std::filesystem::path("/proc") / std::to_string(run->term().child_pid()) / "fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd, ignored) == std::filesystem::canonical(dir / "in.txt")) {
      text_file_open = true;
    }
  }
  EXPECT_TRUE(text_file_open);

  run->term().send(typed_lines({"out.txt"}));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(read_file(dir / "out.txt"), record_of_28_bytes);
}

// ---- The two layouts and the items ----

struct LayoutCase {
  std::string name;
  std::vector<std::string> answers;  // Title, Intro, [Name], Style, as typed
  std::string text_file;             // its bytes
  std::string record;                // the whole record file
  std::optional<std::string> existing{};  // an out.txt there before the run
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class RecordE2eLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(RecordE2eLayout, TheFileHoldsFiveLinesAndNothingElse) {
  const LayoutCase& c = GetParam();
  ScratchDir dir("record-e2e");
  write_file(dir / "in.txt", c.text_file);
  if (c.existing) write_file(dir / "out.txt", *c.existing);

  auto run = start_mkbook({.cwd = dir.path().string()});
  std::string keys;
  for (const std::string& answer : c.answers) keys += answer + "\r";
  run->term().send(keys + typed_lines({"in.txt"}));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  run->term().send(typed_lines({"out.txt"}));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(read_file(dir / "out.txt"), c.record);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordE2eLayout,
    testing::Values(
        LayoutCase{"RecordOf28Bytes", {"", "1", "1"}, "Hi", record_of_28_bytes},
        LayoutCase{"ExternalIntroAndLyricalStyle", {"", "2", "intro()", "2"}, "Hi\r\n",
                   record("\"Untitled\"", "\"intro()\"", "1", "1", "\" Hi\"")},
        LayoutCase{"EmptyIntroNameIsAnEmptyTextItem", {"Tale", "3", "", "0"}, "Hi\r\n",
                   record("\"Tale\"", "\"\"", "1", "0", "\" Hi\"")},
        LayoutCase{"QuotesCommasAndLineEndsInTextsAreWrittenUnchanged",
                   {"say \"hi\"", "2", "\"a, b\"", "1"}, "\"x,y\r\nz\"\r\n",
                   record("\"say \"hi\"\"", "\"a, b\"", "1", "0", "\" x,y\r\nz\"")},
        LayoutCase{"ALongerExistingFileKeepsOnlyTheNewRecord", {"", "1", "1"}, "Hi",
                   record_of_28_bytes, std::string(1000, 'o')}),
    [](const auto& tried) { return tried.param.name; });

// ---- Output names that cannot be written ----
// (Names refused by their form, kind or path are the unit tests'.)

// The code page has no euro sign: its key gives the byte 0, which no name
// may hold.
TEST(RecordE2eOutputNames, ACharacterTheCodePageLacksIsRefusedWith64AndLeavesNoFile) {
  ScratchDir dir("record-e2e");
  auto run = run_with_output(dir, "rapport\u20ac.txt");
  EXPECT_EQ(run->rows_after("Save as:"), (std::vector<std::string>{"", "Error 64 at pgm-ctr: 791"}))
      << run->where();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
}


TEST(RecordE2eProtected, AReadOnlyFileIsRefusedWith75AndKeepsItsBytes) {
  ScratchDir dir("record-e2e");
  write_file(dir / "kept.txt", "old bytes");
  ASSERT_EQ(chmod((dir / "kept.txt").c_str(), 0444), 0);
  PtyOptions options = MkbookSession::default_options();
  std::string program = MKBOOK_BINARY;
  if (geteuid() == 0) {
    // Permission bits do not stop root: run the program as nobody, from a
    // copy in the scratch directory, since nobody may not reach the build.
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root, and no setpriv to drop it";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    program = (dir / "mkbook").string();
    std::filesystem::copy_file(MKBOOK_BINARY, program);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    options.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  write_file(dir / "in.txt", "Hi\r\n");
  options.cwd = dir.path().string();
  MkbookSession run(options, program);
  ASSERT_TRUE(run.term().wait_for_text("Title:", std::chrono::milliseconds(5000)))
      << "the program does not run as nobody: " << run.term().stderr_text();
  run.term().send(answers_up_to_save_as("in.txt"));
  ASSERT_TRUE(run.term().wait_for_text("Save as:")) << run.where();
  run.term().send(typed_lines({"kept.txt"}));
  EXPECT_TRUE(run.wait_exit().exited_with(0));
  EXPECT_EQ(run.rows_after("Save as:"), (std::vector<std::string>{"", "Error 75 at pgm-ctr: 791"}));
  EXPECT_EQ(read_file(dir / "kept.txt"), "old bytes");
}

TEST(RecordE2eProtected, AReadOnlyFileSystemIsWriteProtected70) {
  ScratchDir dir("record-e2e");
  std::filesystem::create_directory(dir / "ro");
  Mount ro;
  if (!ro.tmpfs(dir / "ro", "64k")) GTEST_SKIP() << "cannot mount a tmpfs: " << ro.why_not();
  write_file(dir / "ro" / "kept.txt", "old bytes");
  ASSERT_TRUE(ro.make_read_only());

  for (const std::string output : {"ro/kept.txt", "ro/new.txt"}) {
    SCOPED_TRACE(output);
    auto run = run_with_output(dir, output);
    EXPECT_EQ(run->rows_after("Save as:"),
              (std::vector<std::string>{"", "Error 70 at pgm-ctr: 791"}));
  }
  EXPECT_EQ(read_file(dir / "ro" / "kept.txt"), "old bytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "ro" / "new.txt"));
}

// ---- Named devices and special names ----

struct ScreenCase {
  std::string name;
  std::string title;
  std::string text_file;
  std::string output;
  std::vector<std::string> rows;  // below the "Save as:" row
  bool stdout_on_terminal = false;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class RecordE2eScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(RecordE2eScreen, ShowsTheRecordBelowTheAnswerAndCreatesNoFile) {
  const ScreenCase& c = GetParam();
  ScratchDir dir("record-e2e");
  write_file(dir / "in.txt", c.text_file);
  auto run = start_mkbook(
      {.cwd = dir.path().string(), .stdout_path = c.stdout_on_terminal ? "" : "/dev/null"});
  run->term().send(typed_lines({c.title, "1", "1", "in.txt"}));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  run->term().send(typed_lines({c.output}));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(run->rows_after("Save as:"), c.rows) << run->where();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RecordE2eScreen,
    testing::Values(
        ScreenCase{"ScreenInLowerCase", "", "Hi", "scrn:",
                   {"\"Untitled\"", "0", "0", "0", "\" Hi\""}},
        // The title fits on a row of its own but not behind the quote.
        ScreenCase{"APieceThatFitsARowStartsOnANewRow", std::string(80, 'T'), "Hi", "SCRN:",
                   {"\"", std::string(80, 'T'), "\"", "0", "0", "0", "\" Hi\""}},
        // Longer than a row: it follows the quote and wraps.
        ScreenCase{"APieceLongerThanARowWraps", "", std::string(100, 'x'), "SCRN:junk",
                   {"\"Untitled\"", "0", "0", "0", "\" " + std::string(78, 'x'),
                    std::string(22, 'x') + "\""}},
        ScreenCase{"NullDiscardsEverything", "", "Hi", "NULL:", {}},
        ScreenCase{"ConsWithStandardOutputOnTheTerminalIsTheScreen", "", "Hi", "cons:",
                   {"\"Untitled\"", "0", "0", "0", "\" Hi\""}, true},
        // The program's own terminal named by a path is drawn as the screen
        // is: a text's escape byte shows as its glyph and acts on nothing.
        ScreenCase{"TheTerminalByItsPath", "", "Hi\x1b[2J", "/dev/tty",
                   {"\"Untitled\"", "0", "0", "0", "\" Hi\u2190[2J\""}},
        ScreenCase{"StandardOutputByPathOnTheTerminal", "", "Hi\x1b[2J", "/dev/stdout",
                   {"\"Untitled\"", "0", "0", "0", "\" Hi\u2190[2J\""}, true},
        ScreenCase{"StandardOutputsDescriptorOnTheTerminal", "", "Hi\x1b[2J", "/proc/self/fd/1",
                   {"\"Untitled\"", "0", "0", "0", "\" Hi\u2190[2J\""}, true}),
    [](const auto& tried) { return tried.param.name; });

TEST(RecordE2eDevices, ConsSendsTheRecordToStandardOutputAndTheDialogueStaysOnTheTerminal) {
  ScratchDir dir("record-e2e");
  ScratchDir out_dir("record-e2e-stdout");
  const auto stdout_file = out_dir / "stdout";
  auto run = run_with_output(dir, "CONS:", {.stdout_path = stdout_file.string()});
  EXPECT_EQ(read_file(stdout_file), record_of_28_bytes);
  EXPECT_NE(run->row_starting_with("Save as:CONS:"), 0) << run->where();
  EXPECT_EQ(run->rows_after("Save as:"), std::vector<std::string>{});
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
}

// A caller may leave standard output non-blocking: "CONS:" on a full pipe
// waits for room and the pipe receives the whole record.
TEST(RecordE2eDevices, ConsOnAFullNonBlockingPipeWaitsForRoomAndSendsTheWholeRecord) {
  ScratchDir dir("record-e2e");
  const auto fifo = dir / "stdout.pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const e2e::UniqueFd reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());
  std::string filled;
  {
    const e2e::UniqueFd filler(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(filler.valid());
    fcntl(filler.get(), F_SETPIPE_SZ, 4096);
    while (write(filler.get(), "f", 1) == 1) filled += 'f';
  }

  write_file(dir / "in.txt", "Hi\r\n");
  auto run = start_mkbook(
      {.cwd = dir.path().string(), .stdout_path = fifo.string(), .stdout_nonblocking = true});
  run->term().send(answers_up_to_save_as("in.txt"));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  run->term().send(typed_lines({"CONS:"}));
  run->term().pump(std::chrono::milliseconds(200));  // the program meets the full pipe

  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    char buffer[512];
    const ssize_t got = read(reader.get(), buffer, sizeof buffer);
    if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    if (got == 0 || std::chrono::steady_clock::now() > deadline) break;  // 0: the program has closed it
    if (got < 0) run->term().pump(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(run->rows_after("Save as:"), std::vector<std::string>{}) << run->where();
  EXPECT_EQ(received, filled + record_of_28_bytes);
}

// Standard output on a terminal that is not the program's: that terminal
// gets the record's bytes, and the program's own screen shows none of them,
// through "CONS:" or a path to standard output.
TEST(RecordE2eDevices, ConsOnAnotherTerminalGetsTheRecordsBytes) {
  for (const std::string output : {"CONS:", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    ScratchDir dir("record-e2e");
    int master = -1;
    int slave = -1;
    termios untouched{};
    cfmakeraw(&untouched);  // the bytes as written, no CR added before LF
    ASSERT_EQ(openpty(&master, &slave, nullptr, &untouched, nullptr), 0);
    const e2e::UniqueFd other_master(master);
    const e2e::UniqueFd other_slave(slave);
    auto run = run_with_output(dir, output, {.stdout_path = ptsname(master)});

    // The pty passes bytes on a little later: wait for them, but not forever.
    std::string received;
    pollfd readable{master, POLLIN, 0};
    while (received.size() < record_of_28_bytes.size() && poll(&readable, 1, 5000) == 1) {
      char bytes[256];
      const ssize_t got = read(master, bytes, sizeof bytes);
      if (got <= 0) break;
      received.append(bytes, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(received, record_of_28_bytes);
    EXPECT_EQ(run->rows_after("Save as:"), std::vector<std::string>{}) << run->where();
  }
}

// Started without standard input and output, the program has /dev/null on
// them, so no handle it opens takes the place of standard output; "CONS:"
// and a path to standard output then have no standard output to take the
// record: a bad handle, not a record discarded.
TEST(RecordE2eDevices, ConsWithStandardOutputClosedAtStartIsABadHandle) {
  for (const std::string output : {"CONS:", "/dev/stdout", "/dev/fd/1"}) {
    SCOPED_TRACE(output);
    ScratchDir dir("record-e2e");
    auto run = run_with_output(dir, output, {.wrapper = {"sh", "-c", "exec \"$0\" <&- >&-"}});
    EXPECT_EQ(run->rows_after("Save as:"), (std::vector<std::string>{"", "Error 51 at pgm-ctr: 791"}))
        << run->where();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
  }
}

// Devices and pipes named by their path are written, never cut.
TEST(RecordE2eDevices, StreamsNamedByPathTakeTheRecord) {
  ScratchDir dir("record-e2e");
  run_with_output(dir, "/dev/null");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});

  const auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&fifo, &received] {
    // Opened without waiting, so that a program that never comes cannot hold
    // the test; a FIFO opened so has no writer yet, and reads no end until one
    // has come and gone.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool writer_seen = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd readable{fd, POLLIN, 0};
      poll(&readable, 1, 100);
      char buffer[256];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
        writer_seen = true;
      } else if (got == 0 && (writer_seen || (readable.revents & POLLHUP) != 0)) {
        break;
      }
    }
    close(fd);
  });
  run_with_output(dir, "pipe");
  reader.join();
  EXPECT_EQ(received, record_of_28_bytes);
}

// Names reach the file system as the screen shows them: a typed é is the
// code page byte 82h in the answer and é again in the name. A title keeps
// the byte in the record.
TEST(RecordE2eNames, NamesWithAccentsAreOpenedAndCreatedAsTyped) {
  ScratchDir dir("record-e2e");
  write_file(dir / "caf\u00e9.txt", "Hi\r\n");
  auto run = start_mkbook({.cwd = dir.path().string()});
  run->term().send(typed_lines({"Caf\u00e9", "1", "1", "caf\u00e9.txt"}));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  run->term().send(typed_lines({"r\u00e9sum\u00e9.txt"}));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(run->rows_after("Save as:"), std::vector<std::string>{}) << run->where();
  EXPECT_EQ(read_file(dir / "r\u00e9sum\u00e9.txt"), record("\"Caf\x82\"", "0", "0", "0", "\" Hi\""));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"caf\u00e9.txt", "r\u00e9sum\u00e9.txt"}));
}

// Like the shell's ">", a symbolic link whose target is missing creates the
// target.
TEST(RecordE2eNames, ADanglingSymbolicLinkCreatesItsTarget) {
  ScratchDir dir("record-e2e");
  std::filesystem::create_symlink("target.txt", dir / "out.txt");
  run_with_output(dir, "out.txt");
  EXPECT_EQ(read_file(dir / "target.txt"), record_of_28_bytes);
}

// A relative name in a working directory that was removed meanwhile: the
// path is not found (76), not the file (53).
TEST(RecordE2eNames, ARelativeNameInARemovedWorkingDirectoryIs76) {
  ScratchDir dir("record-e2e");
  write_file(dir / "in.txt", "Hi\r\n");
  std::filesystem::create_directory(dir / "gone");
  auto run = start_mkbook({.cwd = (dir / "gone").string()});
  run->term().send(answers_up_to_save_as((dir / "in.txt").string()));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  std::filesystem::remove(dir / "gone");
  run->term().send(typed_lines({"out.txt"}));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(run->rows_after("Save as:"), (std::vector<std::string>{"", "Error 76 at pgm-ctr: 791"}))
      << run->where();
}

// ---- Running out of room while line 5 is written ----

// Lines 1 to 4 of the record below take 21 bytes; with 4096 bytes of room,
// a collected text of 4073 bytes leaves room for everything but the line end
// of line 5, and a longer one is cut inside the text.
constexpr std::size_t room = 4096;
constexpr std::size_t lines_1_to_4 = 21;

// A small file system is the room: a file-size limit plays it in the unit
// tests.
struct DiskFullCase {
  std::string name;
  std::size_t collected_size;  // the collected text's length, its leading space included
  std::string report;
};

void PrintTo(const DiskFullCase& c, std::ostream* out) { *out << c.name; }

class RecordE2eDiskFull : public testing::TestWithParam<DiskFullCase> {};

TEST_P(RecordE2eDiskFull, TheFileKeepsWhatFittedAndTheFailureNamesThePiece) {
  const DiskFullCase& c = GetParam();
  ScratchDir dir("record-e2e");
  const std::string field(c.collected_size - 1, 'z');
  write_file(dir / "in.txt", field);
  const std::string full = record("\"Untitled\"", "0", "0", "0", text_item(" " + field));
  ASSERT_EQ(full.size(), lines_1_to_4 + c.collected_size + 4);

  std::filesystem::create_directory(dir / "small");
  Mount small;
  if (!small.tmpfs(dir / "small", "64k")) GTEST_SKIP() << "cannot mount a tmpfs: " << small.why_not();
  // Fill it to leave exactly `room` bytes, in the file system's blocks.
  ASSERT_EQ(small.leave_one_block(), room) << "blocks of another size";
  const std::string output = "small/out.txt";

  auto run = run_with_output(dir, output);
  EXPECT_EQ(run->rows_after("Save as:"), (std::vector<std::string>{"", c.report}))
      << run->where();
  const std::string written = read_file(dir / output).value_or("");
  EXPECT_EQ(written.size(), room);
  EXPECT_EQ(written, full.substr(0, room));
}

INSTANTIATE_TEST_SUITE_P(
    Room, RecordE2eDiskFull,
    testing::Values(
        DiskFullCase{"SmallFileSystemCutsTheText", 6000, "Error 61 at pgm-ctr: 970"},
        DiskFullCase{"SmallFileSystemHasNoRoomForTheLineEnd", room - lines_1_to_4 - 2, "Error 61 at pgm-ctr: 974"}),
    [](const auto& tried) { return tried.param.name; });

}  // namespace
