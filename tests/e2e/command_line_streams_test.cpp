// The command line meets the streams and names that scripts hand it: an
// output file that holds other bytes, names and values in any bytes, standard
// input where an earlier reader left it, non-blocking or a terminal, closed
// standard descriptors, a record that reaches the user's terminal, and the
// places --split sends its volumes.

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch_run.hpp"
#include "mkbook_session.hpp"
#include "proc_status.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"
#include "utf8.hpp"

namespace {

using e2e::BatchOptions;
using e2e::BatchRun;
using e2e::ExitStatus;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::lines_of;
using e2e::in_dir;
using e2e::run_batch;
using e2e::UniqueFd;
using mkbook_e2e::describe_modes;
using scratch::read_file;
using scratch::record;
using scratch::ScratchDir;
using scratch::text_item;
using scratch::write_file;

using Words = std::vector<std::string>;
using Names = std::vector<std::string>;

const std::string hello_text = "Hello, world\r\n";
const std::string hello_book = record(text_item("Untitled"), "0", "0", "0", text_item(" Helloworld"));


// The program run by `sh -c script`, where "$0" is the program and "$@" its
// arguments.
BatchOptions through_shell(const ScratchDir& dir, const std::string& script) {
  BatchOptions options = in_dir(dir);
  options.wrapper = {"/bin/sh", "-c", script};
  return options;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0) << std::strerror(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything the descriptor gives up to its end of file.
std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

// What the descriptor holds now, without waiting for more.
std::string read_available(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string bytes = read_to_end(fd);
  fcntl(fd, F_SETFL, flags);
  return bytes;
}

// True while the process sleeps in a read of a terminal, or in a poll.
bool waits_for_terminal_input(pid_t pid) {
  if (proc_status::process_state(pid) != 'S') return false;
  std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first_argument;
  syscall_file >> number >> first_argument;
  if (number == SYS_poll || number == SYS_ppoll) return true;
  if (number != SYS_read) return false;
  const std::string fd = std::to_string(std::stol(first_argument, nullptr, 16));
  std::error_code ignored;
  const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + fd, ignored);
  return target.string().starts_with("/dev/pts/");
}

// Pumps the terminal until the program sleeps waiting for its input (at most
// ten seconds), so that what the test types next meets the modes it reads in.
void wait_until_it_waits_for_input(PtyTerminal& term) {
  for (int tries = 0; tries < 2000 && !waits_for_terminal_input(term.child_pid()); ++tries) {
    term.pump(std::chrono::milliseconds(5));
  }
}

// ---- Standard output is never cut ----

TEST(CommandLineStreams, StandardOutputKeepsEveryByteThatIsNotTheRecords) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "story.txt", hello_text);

  // Opened to read and write at its start, as "1<>" opens it: the record
  // overwrites its first bytes, the rest stays.
  std::string older;
  for (int i = 0; i < 420; ++i) older += static_cast<char>('a' + i % 26);
  write_file(dir / "f", older);
  const BatchRun overwrite = run_batch({"-o", "-", "story.txt"}, through_shell(dir, "exec \"$0\" \"$@\" 1<>f"));
  EXPECT_TRUE(overwrite.status.exited_with(0)) << overwrite.status << " " << overwrite.err;
  EXPECT_EQ(read_file(dir / "f"), hello_book + older.substr(hello_book.size()));

  // Opened to append, as ">>" opens it.
  write_file(dir / "all.txt", "written before\n");
  BatchOptions append = in_dir(dir);
  append.stdout_path = (dir / "all.txt").string();
  append.stdout_appends = true;
  const BatchRun appended = run_batch({"-o", "-", "story.txt"}, append);
  EXPECT_TRUE(appended.status.exited_with(0)) << appended.status << " " << appended.err;
  EXPECT_EQ(read_file(dir / "all.txt"), "written before\n" + hello_book);
}

// A path to a standard descriptor is that descriptor, spelled in any way:
// the file on it is written where it stands and never cut, opened with
// "1<>" (the record overwrites its first bytes, the rest stays) or with ">>",
// one record or --split's.
TEST(CommandLineStreams, APathToAStandardDescriptorIsWrittenWhereItStands) {
  struct Case {
    Words words;
    std::string descriptor;
  };
  const std::vector<Case> cases = {
      {{"-o", "/dev/stdout"}, "1"},
      {{"-o", "/dev/fd/1"}, "1"},
      {{"-o", "/proc/self/fd/1"}, "1"},
      {{"-o", "/dev/./stdout"}, "1"},
      {{"-o", "to-stdout"}, "1"},  // a link of the user's
      {{"--split", "-o", "/proc/self/fd/1"}, "1"},
      {{"-o", "/dev/stderr"}, "2"},
  };
  std::string older;
  for (int i = 0; i < 420; ++i) older += static_cast<char>('a' + i % 26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back() + " on " + c.descriptor + (c.words.size() > 2 ? " with --split" : ""));
    ScratchDir dir("command-line-streams");
    write_file(dir / "story.txt", hello_text);
    std::filesystem::create_symlink("/dev/stdout", dir / "to-stdout");
    Words words = c.words;
    words.push_back("story.txt");

    write_file(dir / "f", older);
    const BatchRun overwrite = run_batch(words, through_shell(dir, "exec \"$0\" \"$@\" " + c.descriptor + "<>f"));
    EXPECT_TRUE(overwrite.status.exited_with(0)) << overwrite.status << " " << overwrite.err;
    EXPECT_EQ(read_file(dir / "f"), hello_book + older.substr(hello_book.size()));

    write_file(dir / "all.txt", "written before\n");
    const BatchRun appended = run_batch(words, through_shell(dir, "exec \"$0\" \"$@\" " + c.descriptor + ">>all.txt"));
    EXPECT_TRUE(appended.status.exited_with(0)) << appended.status << " " << appended.err;
    EXPECT_EQ(read_file(dir / "all.txt"), "written before\n" + hello_book);
  }
}

TEST(CommandLineStreams, ParallelAppendersToOneFileLoseNoRecord) {
  ScratchDir dir("command-line-streams");
  std::string part;
  for (int i = 0; i < 200; ++i) part += "line " + std::to_string(i) + " of a part of the book\r\n";
  write_file(dir / "part.txt", part);
  const BatchRun one = run_batch({"-o", "-", "part.txt"}, in_dir(dir));
  ASSERT_TRUE(one.status.exited_with(0)) << one.status << " " << one.err;

  constexpr int jobs = 40;
  const std::string script =
      "pids=; i=0; while [ $i -lt " + std::to_string(jobs) +
      " ]; do \"$0\" \"$@\" >>all.txt & pids=\"$pids $!\"; i=$((i+1)); done;"
      " status=0; for p in $pids; do wait $p || status=1; done; exit $status";
  const BatchRun all = run_batch({"-o", "-", "part.txt"}, through_shell(dir, script));
  EXPECT_TRUE(all.status.exited_with(0)) << all.status << " " << all.err;
  EXPECT_EQ(read_file(dir / "all.txt").value_or("").size(), jobs * one.out.size());
}

// ---- Names and values are the bytes given ----

struct NamesCase {
  std::string text_file;
  std::string record_file;
  std::string title;
  std::string intro;
};

TEST(CommandLineStreams, NamesAndValuesAreTheBytesGivenInEveryLocale) {
  const std::vector<NamesCase> cases = {
      {"книга.txt", "вывод.txt", "Книга", "вступ()"},
      {"€.txt", "caf\xe9.txt", "€ 5", "€()"},
      {"caf\xe9.txt", "€.txt", "caf\xe9", "caf\xe9()"},
  };
  for (const std::string locale : {"C.UTF-8", "C"}) {
    for (const NamesCase& c : cases) {
      SCOPED_TRACE("LC_ALL=" + locale + " " + c.text_file + " -o " + c.record_file);
      ScratchDir dir("command-line-streams");
      write_file(dir / c.text_file, hello_text);
      BatchOptions options = in_dir(dir);
      options.env = {"LANG=" + locale, "LC_ALL=" + locale};
      const BatchRun run = run_batch({"-t", c.title, "-i", c.intro, "-o", c.record_file, c.text_file}, options);
      EXPECT_TRUE(run.status.exited_with(0)) << run.status;
      EXPECT_EQ(run.err, "");
      Names both{c.text_file, c.record_file};
      std::sort(both.begin(), both.end());
      EXPECT_EQ(dir.entries(), both);
      EXPECT_EQ(read_file(dir / c.record_file),
                record(text_item(c.title), text_item(c.intro), "1", "0", text_item(" Helloworld")));
    }
  }
}

// ---- Standard input as it stands ----

TEST(CommandLineStreams, StandardInputIsReadFromWhereAnEarlierReaderLeftIt) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "f", "first," + hello_text);
  BatchOptions options = through_shell(dir, "dd bs=6 count=1 of=/dev/null 2>/dev/null; exec \"$0\" \"$@\"");
  options.stdin_path = (dir / "f").string();
  const BatchRun run = run_batch({"-o", "-", "-"}, options);
  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(run.out, hello_book);
}

TEST(CommandLineStreams, StandardInputByPathIsReadFromWhereAnEarlierReaderLeftIt) {
  for (const std::string path : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0", "/proc/thread-self/fd/0"}) {
    SCOPED_TRACE(path);
    ScratchDir dir("command-line-streams");
    write_file(dir / "f", "first," + hello_text);
    BatchOptions options = through_shell(dir, "dd bs=6 count=1 of=/dev/null 2>/dev/null; exec \"$0\" \"$@\"");
    options.stdin_path = (dir / "f").string();
    const BatchRun run = run_batch({"-o", "-", path}, options);
    EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
    EXPECT_EQ(run.out, hello_book);
  }
}

TEST(CommandLineStreams, ANonBlockingStandardInputIsWaitedFor) {
  ScratchDir dir("command-line-streams");
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  ASSERT_EQ(fcntl(reader.get(), F_SETFL, O_NONBLOCK), 0);
  const UniqueFd out(open((dir / "book.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(out.valid());

  // The writer is slow: nothing at first, then the text in two pieces.
  BatchOptions options = in_dir(dir);
  options.stdin_handle = reader.get();
  options.stdout_handle = out.get();
  options.meanwhile = [&] {
    reader.reset();
    for (const std::string_view piece : {"Hello, ", "world\r\n"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      write_all(writer.get(), piece);
    }
    writer.reset();
  };
  const BatchRun run = run_batch({"-o", "-", "-"}, options);
  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(read_file(dir / "book.txt"), hello_book);
}

TEST(CommandLineStreams, OneSocketAsStandardInputAndOutputIsNoConflict) {
  ScratchDir dir("command-line-streams");
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  BatchOptions options = in_dir(dir);
  options.stdin_handle = theirs.get();
  options.stdout_handle = theirs.get();
  options.meanwhile = [&] {
    theirs.reset();
    write_all(ours.get(), hello_text);
    shutdown(ours.get(), SHUT_WR);
  };
  const BatchRun run = run_batch({"-o", "-", "-"}, options);
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_to_end(ours.get()), hello_book);
}

// A socket cannot be opened by a path: its standard descriptor takes the
// record all the same.
TEST(CommandLineStreams, ASocketOnStandardOutputByPathTakesTheRecord) {
  for (const char* path : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    ScratchDir dir("command-line-streams");
    write_file(dir / "story.txt", hello_text);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);
    BatchOptions options = in_dir(dir);
    options.stdout_handle = theirs.get();
    options.meanwhile = [&] { theirs.reset(); };
    const BatchRun run = run_batch({"-o", path, "story.txt"}, options);
    EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
    EXPECT_EQ(read_to_end(ours.get()), hello_book);
  }
}

// A run in the directory with the terminal as its standard input and output.
PtyOptions terminal_as_standard_streams(const ScratchDir& dir) {
  PtyOptions options;
  options.cwd = dir.path().string();
  options.stdin_path = "";
  options.stdout_path = "";
  return options;
}

TEST(CommandLineStreams, ATerminalOnStandardInputIsReadInItsOwnModesToCtrlD) {
  ScratchDir dir("command-line-streams");
  PtyTerminal term(MKBOOK_BINARY, {"-o", "out.txt", "-"}, terminal_as_standard_streams(dir));
  wait_until_it_waits_for_input(term);
  // The terminal edits the line and echoes it, not the program.
  const termios waiting = term.termios_now();
  EXPECT_NE(waiting.c_lflag & ICANON, 0u);
  EXPECT_NE(waiting.c_lflag & ECHO, 0u);

  term.send("Hello, world\r");
  term.send("Second\r");
  term.send("\x04");
  const ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status << " " << term.stderr_text();
  EXPECT_EQ(term.stderr_text(), "");
  // Enter comes as LF in the terminal's modes, and a LF is dropped.
  EXPECT_EQ(read_file(dir / "out.txt"),
            record(text_item("Untitled"), "0", "0", "0", text_item(" HelloworldSecond")));
  EXPECT_NE(term.output().find("Hello, world"), std::string::npos) << term.output();
  EXPECT_NE(term.output().find("Second"), std::string::npos) << term.output();
  EXPECT_EQ(describe_modes(term.termios_now()), describe_modes(term.initial_termios()));
}

// From a terminal, 1Ah is no end of the text: Ctrl+D is. Typed where a field
// starts (Ctrl+V Ctrl+Z, past the terminal's suspend key), it is failure 62,
// with no space before it.
TEST(CommandLineStreams, ATerminalOnStandardInputThatSends1AhIsFailure62) {
  ScratchDir dir("command-line-streams");
  PtyTerminal term(MKBOOK_BINARY, {"-o", "out.txt", "-"}, terminal_as_standard_streams(dir));
  wait_until_it_waits_for_input(term);
  term.send("Hello,\x16\x1a\r");
  const ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(1)) << status;
  EXPECT_EQ(term.stderr_text(), "mkbook: Error 62 at pgm-ctr: 599: '-': no field left: spaces at the end of the text,"
                                " or 1Ah from a device\n");
}

// With --prose a terminal's line is a field as its LF comes, and 1Ah ends
// the text there too: the book is made without a Ctrl+D.
TEST(CommandLineStreams, ATerminalOnStandardInputGivesItsLinesAsProse) {
  ScratchDir dir("command-line-streams");
  PtyTerminal term(MKBOOK_BINARY, {"--prose", "-o", "out.txt", "-"}, terminal_as_standard_streams(dir));
  wait_until_it_waits_for_input(term);
  term.send("Hello, world\r");
  term.send("\r");
  term.send("  Second \x16\x1a\r");
  const ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status << " " << term.stderr_text();
  EXPECT_EQ(term.stderr_text(), "");
  EXPECT_EQ(read_file(dir / "out.txt"), record(text_item("Untitled"), "0", "0", "0", text_item(" Hello, world Second")));
}

// ---- Closed standard descriptors ----

TEST(CommandLineStreams, AClosedStandardDescriptorThatTheRunNeedsIsFailure51) {
  struct Case {
    std::string redirection;
    Words words;
    std::string report;
  };
  const std::vector<Case> cases = {
      {">&-", {"-o", "-", "s.txt"}, "Error 51 at pgm-ctr: 791"},
      {"<&-", {"-o", "out.txt", "-"}, "Error 51 at pgm-ctr: 559"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirection);
    ScratchDir dir("command-line-streams");
    write_file(dir / "s.txt", hello_text);
    BatchOptions options = through_shell(dir, "exec \"$0\" \"$@\" " + c.redirection);
    options.stdin_bytes = hello_text;
    const BatchRun run = run_batch(c.words, options);
    EXPECT_TRUE(run.status.exited_with(1)) << run.status;
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.err.starts_with("mkbook: " + c.report + ":")) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
    EXPECT_EQ(dir.entries(), (Names{"s.txt"}));
  }
}

// The same through any path to the descriptor: the /dev/null put on it at
// start is not what the caller handed over. /dev/null named as such is a
// file like any other.
TEST(CommandLineStreams, AClosedStandardDescriptorReachedByPathIsFailure51) {
  struct Case {
    std::string arguments;  // as the shell reads them: $$ is the program's own process
    std::string redirection;
    std::string report;  // none when standard error is the descriptor closed
  };
  const std::vector<Case> cases = {
      {"-o /dev/stdout s.txt", ">&-", "Error 51 at pgm-ctr: 791"},
      {"-o /dev/fd/1 s.txt", ">&-", "Error 51 at pgm-ctr: 791"},
      {"-o /proc/self/fd/1 s.txt", ">&-", "Error 51 at pgm-ctr: 791"},
      {"-o /proc/$$/fd/1 s.txt", ">&-", "Error 51 at pgm-ctr: 791"},
      {"-o /dev/./stdout s.txt", ">&-", "Error 51 at pgm-ctr: 791"},
      {"--split -o /dev/stdout s.txt", ">&-", "Error 51 at pgm-ctr: 791"},
      {"-o /dev/stderr s.txt", "2>&-", ""},
      {"-o out.txt /dev/stdin", "<&-", "Error 51 at pgm-ctr: 559"},
      {"-o out.txt /dev/fd/0", "<&-", "Error 51 at pgm-ctr: 559"},
      {"-o out.txt /proc/self/fd/0", "<&-", "Error 51 at pgm-ctr: 559"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.redirection);
    ScratchDir dir("command-line-streams");
    write_file(dir / "s.txt", hello_text);
    BatchOptions options = through_shell(dir, "exec \"$0\" " + c.arguments + " " + c.redirection);
    options.stdin_bytes = hello_text;
    const BatchRun run = run_batch({}, options);
    EXPECT_TRUE(run.status.exited_with(1)) << run.status;
    if (c.report.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
      EXPECT_TRUE(run.err.starts_with("mkbook: " + c.report + ":")) << run.err;
    }
    EXPECT_EQ(dir.entries(), (Names{"s.txt"}));
  }

  ScratchDir dir("command-line-streams");
  write_file(dir / "s.txt", hello_text);
  const BatchRun null = run_batch({"-o", "/dev/null", "s.txt"}, through_shell(dir, "exec \"$0\" \"$@\" >&-"));
  EXPECT_TRUE(null.status.exited_with(0)) << null.status << " " << null.err;
  EXPECT_EQ(null.err, "");
}

// ---- The echo is an output ----

// With -v, standard error is written to as the record is: a text file that is
// its file would read its own echo back, and is refused before a field is
// read, by any of its names. The failure line itself goes to standard error,
// the text file. The runs have a file-size limit, in case the echo feeds the
// text after all.
TEST(CommandLineStreams, AnEchoIntoTheTextFileIsFailure55) {
  struct Case {
    std::string arguments;
    std::string redirections;
  };
  const std::vector<Case> cases = {
      {"-v -o out.txt t.txt", "2>>t.txt"},
      {"-v --split -o out.txt t.txt", "2>>t.txt"},
      {"-v -o out.txt t.txt", "2>>link.txt"},
      {"-v -o out.txt -", "<t.txt 2>>t.txt"},
      {"-v -o out.txt /dev/stdin", "<t.txt 2>>t.txt"},
      {"-v -o out.txt t.txt", "2<>t.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.redirections);
    ScratchDir dir("command-line-streams");
    write_file(dir / "t.txt", hello_text);
    std::filesystem::create_hard_link(dir / "t.txt", dir / "link.txt");
    const BatchRun run = run_batch(
        {}, through_shell(dir, "exec prlimit --fsize=100000 -- \"$0\" " + c.arguments + " " + c.redirections));
    EXPECT_TRUE(run.status.exited_with(1)) << run.status;
    const std::string text = read_file(dir / "t.txt").value_or("");
    const std::string report = text.substr(std::min(text.size(), c.redirections.starts_with("2<>") ? 0 : hello_text.size()));
    EXPECT_TRUE(report.starts_with("mkbook: Error 55 at pgm-ctr: 559: ")) << text;
    EXPECT_EQ(lines_of(report).size(), 1u) << text;
    EXPECT_EQ(dir.entries(), (Names{"link.txt", "t.txt"}));
  }

  // Without -v standard error is only where a failure is reported.
  ScratchDir dir("command-line-streams");
  write_file(dir / "t.txt", hello_text);
  const BatchRun quiet = run_batch({"-o", "out.txt", "t.txt"}, through_shell(dir, "exec \"$0\" \"$@\" 2>>t.txt"));
  EXPECT_TRUE(quiet.status.exited_with(0)) << quiet.status;
  EXPECT_EQ(read_file(dir / "t.txt"), hello_text);
  EXPECT_EQ(read_file(dir / "out.txt"), hello_book);
}

// ---- A record that reaches the user's terminal ----

// Escape sequences that set the window title, clear the screen and change
// the colour, two bells and a CSI of the eight-bit kind.
const std::string hostile_text = "\x1b]0;PWNED\x07\x1b[2J\x1b[31mred\x07\x9b" "1m\r\n";

// The collected text's line as a UTF-8 terminal shows its glyphs.
const std::string hostile_glyph_line = "\" \u2190]0;PWNED\u2022\u2190[2J\u2190[31mred\u2022\u00A2" "1m\"";

// Each code point of the terminal's output is printable, but for CR and LF.
void expect_no_control(const std::string& output, bool utf8_locale) {
  std::u32string characters;
  if (utf8_locale) {
    ASSERT_NO_THROW(characters = utf8::decode(output)) << output;
  } else {
    for (const char byte : output) characters.push_back(static_cast<unsigned char>(byte));
  }
  for (const char32_t c : characters) {
    if (c == U'\r' || c == U'\n') continue;
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || (!utf8_locale && c > 0x7F);
    EXPECT_FALSE(control) << "U+" << std::hex << static_cast<unsigned>(c) << " reached the terminal";
  }
}

TEST(CommandLineStreams, ARecordToTheControllingTerminalIsDrawnAsGlyphs) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "evil.txt", hostile_text);
  struct Case {
    std::string target;
    bool stdout_on_terminal;
  };
  const std::vector<Case> cases = {{"/dev/tty", false}, {"-", true}, {"CONS:", true}, {"/dev/stdout", true}};
  for (const std::string locale : {"C.UTF-8", "C"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("LC_ALL=" + locale + " -o " + c.target);
      PtyOptions options;
      options.cwd = dir.path().string();
      options.env = {"LANG=" + locale, "LC_ALL=" + locale};
      if (c.stdout_on_terminal) options.stdout_path = "";
      PtyTerminal term(MKBOOK_BINARY, {"-o", c.target, "evil.txt"}, options);
      const ExitStatus status = term.wait_exit();
      EXPECT_TRUE(status.exited_with(0)) << status << " " << term.stderr_text();
      expect_no_control(term.output(), locale != "C");

      std::string shown = term.output();
      std::erase(shown, '\r');
      const std::vector<std::string> lines = lines_of(shown);
      ASSERT_EQ(lines.size(), 5u) << shown;
      EXPECT_EQ(lines[0], text_item("Untitled"));
      EXPECT_EQ(lines[1] + lines[2] + lines[3], "000");
      if (locale == "C") {
        EXPECT_TRUE(lines[4].starts_with("\" ") && lines[4].ends_with("1m\"")) << lines[4];
      } else {
        EXPECT_EQ(lines[4], hostile_glyph_line);
      }
      EXPECT_EQ(dir.entries(), (Names{"evil.txt"}));
    }
  }
}

// Started by setsid, the program has no controlling terminal; a terminal on
// its standard output or error is the user's all the same, and every way to
// that descriptor draws the record on it as glyphs.
TEST(CommandLineStreams, ARecordThroughAStandardDescriptorToATerminalIsDrawnAsGlyphs) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "evil.txt", hostile_text);
  struct Case {
    std::string target;
    bool on_standard_error;
  };
  const std::vector<Case> cases = {{"-", false},           {"CONS:", false},          {"/dev/stdout", false},
                                   {"/dev/fd/1", false},   {"/proc/self/fd/1", false}, {"/dev/stderr", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("-o " + c.target);
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    const UniqueFd terminal_master(master);
    const UniqueFd terminal(slave);
    const UniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    BatchOptions options = in_dir(dir);
    options.stdin_handle = null.get();
    options.stdout_handle = c.on_standard_error ? null.get() : terminal.get();
    if (c.on_standard_error) options.stderr_handle = terminal.get();
    const BatchRun run = run_batch({"-o", c.target, "evil.txt"}, options);
    EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
    const std::string shown = read_available(terminal_master.get());
    expect_no_control(shown, true);
    EXPECT_EQ(shown, text_item("Untitled") + "\n0\n0\n0\n" + hostile_glyph_line + "\n");
  }
}

TEST(CommandLineStreams, AnotherTerminalNamedByPathGetsTheRecordsBytes) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "evil.txt", hostile_text);
  int master = -1;
  int slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  const UniqueFd other_master(master);
  const UniqueFd other_slave(slave);  // held, so that the line stays up
  const std::string other = ttyname(slave);

  PtyOptions options;
  options.cwd = dir.path().string();
  options.stdout_path = "";
  PtyTerminal term(MKBOOK_BINARY, {"-o", other, "evil.txt"}, options);
  const ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status << " " << term.stderr_text();
  EXPECT_EQ(read_available(other_master.get()),
            record(text_item("Untitled"), "0", "0", "0", text_item(" " + hostile_text.substr(0, hostile_text.size() - 2))));
  EXPECT_EQ(term.output(), "");
}

// ---- Where --split sends its volumes ----

constexpr std::size_t text_limit = 32750;

struct LongText {
  std::string bytes;
  std::string joined;  // the fields, one after another
};

// 800 lines of 78 bytes: two volumes.
const LongText& long_text() {
  static const LongText text = [] {
    LongText made;
    for (int i = 0; i < 800; ++i) {
      std::string line = "line " + std::to_string(i) + " ";
      line.resize(78, static_cast<char>('a' + i % 26));
      made.bytes += line + "\r\n";
      made.joined += line;
    }
    return made;
  }();
  return text;
}

// The records in `bytes`, one after another, record k titled "V k"; their
// collected texts joined without the space each starts with, or why not.
std::string joined_volumes(const std::string& bytes, std::size_t& count) {
  std::string joined;
  count = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) {
      const std::size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) return "(not a record at byte " + std::to_string(at) + ")";
      lines.push_back(bytes.substr(at, end - at));
      at = end + 2;
    }
    ++count;
    if (lines[0] != text_item("V " + std::to_string(count)) || lines[1] + lines[2] + lines[3] != "000" ||
        !lines[4].starts_with("\" ") || !lines[4].ends_with("\"") || lines[4].size() - 2 > text_limit) {
      return "(volume " + std::to_string(count) + " is not a volume: " + lines[0] + ")";
    }
    joined += lines[4].substr(2, lines[4].size() - 3);
  }
  return joined;
}

// A volume file made where none should be: a failure, and removed (as root
// the program could make one in /dev).
void expect_no_volume_file_beside(const std::string& target) {
  for (int k = 1; k <= 4; ++k) {
    const std::filesystem::path stray = target + "-" + std::to_string(k);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(stray, ignored)) {
      ADD_FAILURE() << "made " << stray;
      std::filesystem::remove(stray, ignored);
    }
  }
}

TEST(CommandLineStreams, SplitToAStreamOrDeviceSendsTheVolumesOneAfterAnother) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "long.txt", long_text().bytes);
  for (const std::string target : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "CONS:"}) {
    SCOPED_TRACE("-o " + target);
    const BatchRun run = run_batch({"--split", "-t", "V", "-o", target, "long.txt"}, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
    std::size_t volumes = 0;
    EXPECT_EQ(joined_volumes(run.out, volumes), long_text().joined);
    EXPECT_EQ(volumes, 2u);
    EXPECT_EQ(dir.entries(), (Names{"long.txt"}));
    if (target.starts_with("/")) expect_no_volume_file_beside(target);
  }

  const BatchRun null = run_batch({"--split", "-t", "V", "-o", "/dev/null", "long.txt"}, in_dir(dir));
  EXPECT_TRUE(null.status.exited_with(0)) << null.status << " " << null.err;
  EXPECT_EQ(dir.entries(), (Names{"long.txt"}));
  expect_no_volume_file_beside("/dev/null");
}

TEST(CommandLineStreams, SplitToAFifoSendsTheVolumesOneAfterAnother) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "long.txt", long_text().bytes);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::atomic<bool> read_all = false;
  std::thread reader([&] {
    const UniqueFd in(open(fifo.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.valid()) received = read_to_end(in.get());
    read_all = true;
  });
  const BatchRun run = run_batch({"--split", "-t", "V", "-o", "fifo", "long.txt"}, in_dir(dir));
  // A reader still waiting for a writer is let go.
  while (!read_all) {
    UniqueFd(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)).reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();

  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  std::size_t volumes = 0;
  EXPECT_EQ(joined_volumes(received, volumes), long_text().joined);
  EXPECT_EQ(volumes, 2u);
  EXPECT_EQ(dir.entries(), (Names{"fifo", "long.txt"}));
}

TEST(CommandLineStreams, SplitToADirectoryIsAUsageErrorThatTouchesNothing) {
  ScratchDir dir("command-line-streams");
  write_file(dir / "long.txt", long_text().bytes);
  std::filesystem::create_directory(dir / "books");
  for (const std::string target : {"books/", "books", ".", "missing/"}) {
    SCOPED_TRACE("-o " + target);
    const BatchRun run = run_batch({"--split", "-t", "V", "-o", target, "long.txt"}, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(2)) << run.status;
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("mkbook: ")) << lines[0];
    EXPECT_EQ(lines[1], "Try 'mkbook --help'.");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(), (Names{"books", "long.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "books"));
  }

  // Without --split a directory is refused at the open, as it always was.
  write_file(dir / "s.txt", hello_text);
  const BatchRun plain = run_batch({"-o", "books", "s.txt"}, in_dir(dir));
  EXPECT_TRUE(plain.status.exited_with(1)) << plain.status;
  EXPECT_EQ(lines_of(plain.err).size(), 1u) << plain.err;
  EXPECT_TRUE(plain.err.starts_with("mkbook: Error 75 at pgm-ctr: 791: ")) << plain.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "books"));
}

TEST(CommandLineStreams, SplitToAFileNameMakesNumberedVolumes) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "book.txt exists" : "book.txt is new");
    ScratchDir dir("command-line-streams");
    write_file(dir / "long.txt", long_text().bytes);
    if (exists) write_file(dir / "book.txt", "an earlier book\r\n");
    const BatchRun run = run_batch({"--split", "-t", "V", "-o", "book.txt", "long.txt"}, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
    const std::string both =
        read_file(dir / "book-1.txt").value_or("(no book-1.txt)") + read_file(dir / "book-2.txt").value_or("");
    std::size_t volumes = 0;
    EXPECT_EQ(joined_volumes(both, volumes), long_text().joined);
    EXPECT_EQ(volumes, 2u);
    EXPECT_FALSE(std::filesystem::exists(dir / "book-3.txt"));
  }
}

}  // namespace
