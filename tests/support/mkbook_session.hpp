#pragma once

// mkbook on a pseudo-terminal, for the end-to-end tests: start the real
// binary, wait for its questions, answer them, read the rows back. Also the
// small things those tests share: scratch directories, terminal modes that a
// shell would leave, reading a file.
//
// Needs MKBOOK_BINARY, the path of the built program (the e2e test target
// defines it).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "dialogue.hpp"
#include "proc_status.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

namespace mkbook_e2e {

using e2e::CursorPos;
using e2e::ExitStatus;
using e2e::PtyOptions;
using e2e::PtyTerminal;

using Rows = std::vector<std::string>;

// The first two rows of every run.
using dialogue::banner_author;
using dialogue::banner_name;

using scratch::read_file;
using scratch::ScratchDir;
using scratch::write_file;

// Reads /proc/<pid>/statm: the field (0 the address space, 5 data and
// stack) in bytes.
inline std::uint64_t statm_bytes(pid_t pid, int field) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t value = 0;
  for (int i = 0; i <= field; ++i) statm >> value;
  return value * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// A memory limit that prlimit sets, and what it is measured against.
struct MemoryLimit {
  const char* name;
  const char* prlimit_option;
  int statm_field;
};

inline void PrintTo(const MemoryLimit& limit, std::ostream* out) { *out << limit.prlimit_option; }

inline const auto both_memory_limits =
    testing::Values(MemoryLimit{"AddressSpace", "--as", 0}, MemoryLimit{"Data", "--data", 5});

// The modes an interactive shell leaves on its terminal: line editing, echo,
// signal keys, flow control. VMIN and VTIME hold values that raw mode never
// uses, so that a program that does not put the modes back is seen.
inline termios cooked_modes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON | IXOFF | BRKINT | IMAXBEL | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | HUPCL;
  modes.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | ISIG | IEXTEN;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VQUIT] = 0x1C;
  modes.c_cc[VERASE] = 0x7F;
  modes.c_cc[VKILL] = 0x15;
  modes.c_cc[VEOF] = 0x04;
  modes.c_cc[VSTART] = 0x11;
  modes.c_cc[VSTOP] = 0x13;
  modes.c_cc[VSUSP] = 0x1A;
  modes.c_cc[VWERASE] = 0x17;
  modes.c_cc[VLNEXT] = 0x16;
  modes.c_cc[VREPRINT] = 0x12;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 7;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

// Modes in which the line discipline leaves every byte alone, for a test
// whose keys reach the pty before the program has set its own modes.
inline termios raw_modes() {
  termios modes = cooked_modes();
  cfmakeraw(&modes);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// The modes as one line, so that a difference shows which field it is in.
inline std::string describe_modes(const termios& modes) {
  char line[128];
  std::snprintf(line, sizeof line, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o ispeed=%u ospeed=%u cc=",
                modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag,
                static_cast<unsigned>(cfgetispeed(&modes)), static_cast<unsigned>(cfgetospeed(&modes)));
  std::string text = line;
  for (const cc_t c : modes.c_cc) text += std::to_string(c) + ",";
  return text;
}

// One run of mkbook on a pseudo-terminal, by default 80 x 25 in the modes a
// shell leaves, with standard input and output on /dev/null.
class MkbookSession {
 public:
  static PtyOptions default_options() {
    PtyOptions options;
    options.modes = cooked_modes();
    return options;
  }
  // The same, the program working in `folder` (a test's scratch directory).
  static PtyOptions options_in(const std::filesystem::path& folder) {
    PtyOptions options = default_options();
    options.cwd = folder.string();
    return options;
  }

  // `program` is the built one unless a copy of it is to run.
  explicit MkbookSession(const PtyOptions& options = default_options(), const std::string& program = MKBOOK_BINARY)
      : term_(program, {}, options) {}

  PtyTerminal& term() { return term_; }
  const PtyTerminal& term() const { return term_; }

  // Waits until the program waits for the answer to `prompt`: the prompt
  // stands alone on the cursor's row and the visible cursor right after it.
  testing::AssertionResult wait_for_prompt(std::string_view prompt) {
    const bool asked = term_.wait_until([&] {
      const CursorPos at = term_.cursor();
      return term_.cursor_visible() && term_.row_text(at.row) == prompt &&
             at.col == static_cast<int>(prompt.size()) + 1;
    });
    if (asked) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no question \"" << prompt << "\" came; " << where();
  }

  // Waits for `prompt`, then types `answer` and Enter.
  testing::AssertionResult answer(std::string_view prompt, std::string_view answer) {
    auto asked = wait_for_prompt(prompt);
    if (asked) {
      term_.type(answer);
      term_.type("\r");
    }
    return asked;
  }

  // Waits for the question of each (prompt, answer) pair in turn and answers it.
  testing::AssertionResult answer_all(
      std::initializer_list<std::pair<std::string_view, std::string_view>> answers) {
    for (const auto& [prompt, typed] : answers) {
      auto asked = answer(prompt, typed);
      if (!asked) return asked;
    }
    return testing::AssertionSuccess();
  }

  // Answers the dialogue's questions in turn, each once it is asked, up to
  // and including the question `last`.
  testing::AssertionResult answer_dialogue(const dialogue::Answers& answers,
                                           std::string_view last = dialogue::output_prompt) {
    for (const dialogue::Reply& reply : answers.replies()) {
      auto asked = answer(reply.prompt, reply.answer);
      if (!asked || reply.prompt == last) return asked;
    }
    return testing::AssertionSuccess();
  }

  // Every row from the first to the last that is not empty.
  [[nodiscard]] Rows rows() const {
    Rows shown;
    for (int row = 1; row <= term_.rows(); ++row) shown.push_back(term_.row_text(row));
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    return shown;
  }

  // Rows `first` to `last`, empty ones included.
  [[nodiscard]] Rows rows(int first, int last) const {
    Rows shown;
    for (int row = first; row <= last; ++row) shown.push_back(term_.row_text(row));
    return shown;
  }

  // The number of the first row that starts with `prefix`; 0 when none does.
  [[nodiscard]] int row_starting_with(std::string_view prefix) const {
    for (int row = 1; row <= term_.rows(); ++row) {
      if (term_.row_text(row).starts_with(prefix)) return row;
    }
    return 0;
  }

  // The rows below the first row that starts with `prefix`, down to the last
  // row that holds anything; empty when no row starts with it.
  [[nodiscard]] Rows rows_after(std::string_view prefix) const {
    const int found = row_starting_with(prefix);
    if (found == 0) return {};
    const Rows shown = rows();
    return {shown.begin() + std::min<std::ptrdiff_t>(found, std::ssize(shown)), shown.end()};
  }

  // What the text collection showed: the rows between the text file's
  // question and the empty row before the advice. Holds "(no advice)" when
  // the advice is not on the screen.
  [[nodiscard]] Rows echoed_rows() const {
    const int file_row = row_starting_with(dialogue::text_file_prompt);
    const int advice_row = row_starting_with(dialogue::advice_first_row);
    if (file_row == 0 || advice_row <= file_row + 1) return {"(no advice)"};
    return rows(file_row + 1, advice_row - 2);
  }

  ExitStatus wait_exit(std::chrono::milliseconds timeout = PtyTerminal::default_timeout) {
    return term_.wait_exit(timeout);
  }

  // The writing end of a FIFO that the program reads, opened without waiting
  // as soon as the program holds the reading end; invalid if it does not
  // within ten seconds.
  e2e::UniqueFd open_fifo_writer(const std::string& fifo) {
    e2e::UniqueFd writer;
    for (int tries = 0; tries < 2000 && !writer.valid(); ++tries) {
      writer.reset(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (!writer.valid()) term_.pump(std::chrono::milliseconds(5));
    }
    return writer;
  }

  // The screen and the cursor, for a failure message.
  [[nodiscard]] std::string where() const {
    std::ostringstream out;
    out << "cursor at " << term_.cursor() << (term_.cursor_visible() ? "" : " (hidden)")
        << ", screen:\n" << term_.screen_text();
    return out.str();
  }

 private:
  PtyTerminal term_;
};

// Starts mkbook and waits for its first question, so that the terminal is in
// the program's hands (raw, no echo) before anything is typed: keys sent
// from then on are typed ahead of the questions. Options that set no modes
// get the modes a shell leaves.
inline std::unique_ptr<MkbookSession> start_mkbook(PtyOptions options = {}) {
  if (!options.modes) options.modes = cooked_modes();
  auto run = std::make_unique<MkbookSession>(options);
  EXPECT_TRUE(run->wait_for_prompt(dialogue::title_prompt));
  return run;
}

// A text far longer than a pseudo-terminal holds once echoed, so that the
// program is still echoing, waiting for room, while a test acts: 20,000
// lines of ten fields, nine of them empty, and the rows that echo them.
struct LongEcho {
  std::string text;
  Rows rows;
};

inline LongEcho long_echo() {
  LongEcho echo;
  for (int line = 1; line <= 20000; ++line) {
    const std::string digit(1, static_cast<char>('0' + line % 10));
    echo.text += ",,,,,,,,," + digit + "\r\n";
    echo.rows.insert(echo.rows.end(), 9, "");
    echo.rows.push_back(digit);
  }
  return echo;
}

// Waits until the program `pid` has read some of the text file at `path` but
// not all of it (nothing is read from the pty meanwhile, so it soon waits for
// room to echo more).
inline testing::AssertionResult wait_in_the_middle_of(pid_t pid, const std::filesystem::path& path,
                                                      std::size_t size) {
  long position = -1;
  for (int tries = 0; tries < 200 && position <= 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    position = proc_status::file_position(pid, path);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  position = proc_status::file_position(pid, path);
  if (position <= 0) return testing::AssertionFailure() << "the text file was not opened";
  if (position >= static_cast<long>(size)) return testing::AssertionFailure() << "the echo was over";
  return testing::AssertionSuccess();
}

// Waits, without reading the terminal, until the program `pid` sleeps
// waiting for the terminal to take its output; with `woken_since`, only once
// it has woken up after that count of voluntary_switches and gone back to
// that wait.
inline testing::AssertionResult wait_until_waiting_for_room(pid_t pid, long woken_since = -1) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (proc_status::sleeping_system_call(pid) == SYS_ppoll && proc_status::voluntary_switches(pid) > woken_since) {
      return testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return testing::AssertionFailure() << "the program did not wait for the terminal";
}

// What a pseudo-terminal still gives after its output was flushed: the
// bytes its line discipline had already taken in (its 4 KiB buffer).
constexpr std::size_t kept_by_a_flushed_pty = 4096;

// Checks that the program dropped what waited for the terminal, from the
// `read_before` bytes of its output on: at most what the pseudo-terminal
// kept, which may end in the middle of a sequence, then CAN (18h), which
// ends it, then `after` (the scroll region set). Gives what came from CAN on.
inline std::string expect_dropped_then(const std::string& output, std::size_t read_before, std::string_view after) {
  const std::size_t cancel = output.find('\x18', read_before);
  if (cancel == std::string::npos) {
    ADD_FAILURE() << "nothing was dropped: no CAN in the " << output.size() - read_before << " bytes shown since";
    return {};
  }
  EXPECT_LE(cancel - read_before, kept_by_a_flushed_pty);
  const std::string rest = output.substr(cancel);
  EXPECT_TRUE(rest.substr(1).starts_with(after)) << "after CAN: " << rest.substr(0, 40).substr(1);
  return rest;
}

}  // namespace mkbook_e2e
