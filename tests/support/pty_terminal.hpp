#pragma once

// Runs a program on a pseudo-terminal whose other end is the libvterm
// terminal emulator, so that a test can type keys and read the screen back
// cell by cell, the way a user sees it.
//
// The program gets the pty as its controlling terminal (/dev/tty), a new
// session, default signal dispositions and an empty signal mask. Standard
// input and output go where the options say (/dev/null unless told
// otherwise); standard error always goes to a private file that the test
// reads with stderr_text(). No other descriptor of the test reaches it.
//
// Nothing runs in the background: the screen changes only while the test
// calls pump(), a wait_*() function or wait_exit().

#include <termios.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator.hpp"

namespace e2e {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct PtyOptions {
  int rows = 25;
  int cols = 80;
  // Applied in order to the test's environment, from which LANG, LC_*,
  // LINES and COLUMNS have been removed and to which TERM=xterm-256color,
  // LANG=C.UTF-8 and LC_ALL=C.UTF-8 have been added: "NAME=value" sets a
  // variable, a bare "NAME" removes it.
  std::vector<std::string> env{};
  // The child's working directory; empty: the test's.
  std::string cwd{};
  // Files for the child's standard input (opened read-only) and standard
  // output (created or truncated). Empty: leave it on the terminal.
  std::string stdin_path = "/dev/null";
  std::string stdout_path = "/dev/null";
  // Standard output left in non-blocking mode, as some callers leave a pipe.
  bool stdout_nonblocking = false;
  // Standard error on the terminal too, instead of into stderr_text().
  bool stderr_on_terminal = false;
  // A command that runs the program, such as {"prlimit", "--as=99999", "--"}:
  // the program's path and arguments are appended to it. A name without '/'
  // is looked up in PATH.
  std::vector<std::string> wrapper{};
  // The terminal modes the pty starts with; unset: the kernel's defaults.
  std::optional<termios> modes{};
  // The size the pty reports to the program when it is not the emulator's
  // (one too large for an emulator to hold); 0: the emulator's.
  int reported_rows = 0;
  int reported_cols = 0;
  // Requests that this terminal answers where the emulator does not, as some
  // terminals answer a capability string: each time the program sends the
  // first bytes, the second go back to it.
  std::vector<std::pair<std::string, std::string>> answers{};
};

// How the child ended, as far as wait_exit() saw.
struct ExitStatus {
  enum class How : std::uint8_t { running, exited, killed };
  How how = How::running;
  int code = 0;    // the exit status, when exited
  int signal = 0;  // the signal number, when killed

  [[nodiscard]] bool exited_with(int expected) const {
    return how == How::exited && code == expected;
  }
  [[nodiscard]] bool killed_by(int expected) const {
    return how == How::killed && signal == expected;
  }
  [[nodiscard]] std::string describe() const;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

class PtyTerminal {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds default_timeout{10'000};

  // Starts `program` with the arguments `args` (argv[0] is `program`).
  // Throws std::system_error when the pty, a redirection or the exec fails.
  PtyTerminal(const std::string& program, const std::vector<std::string>& args,
              const PtyOptions& options = {});
  // Kills the child (and its process group) if it is still there, reaps it.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // ---- Keys. The bytes are queued and written as the pty takes them. ----
  void send(std::string_view bytes);
  // A VTermKey as the emulator encodes it: VTERM_KEY_ENTER is CR,
  // VTERM_KEY_BACKSPACE is 7Fh, VTERM_KEY_FUNCTION(1) is ESC O P, ...
  // (an int, because VTERM_KEY_FUNCTION(n) is one).
  void key(int key, VTermModifier mod = VTERM_MOD_NONE) { emulator_.key(key, mod); }
  void unichar(std::uint32_t c, VTermModifier mod = VTERM_MOD_NONE) { emulator_.unichar(c, mod); }
  // Each character of the UTF-8 text through unichar(), unchanged: "\r" is
  // Enter. Throws std::invalid_argument on malformed UTF-8.
  void type(std::string_view utf8);

  // ---- Letting the program run. ----
  // Reads the program's output into the emulator for `duration`.
  void pump(std::chrono::milliseconds duration);
  // Pumps until `done` holds (true) or the timeout passes (false), trying
  // `done` after each piece of output and at least every 20 ms. Gives up
  // early once the output has ended: then the screen cannot change any more.
  bool wait_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = default_timeout);
  bool wait_for_text(std::string_view text,
                     std::chrono::milliseconds timeout = default_timeout);
  // True when row_text(row) equals `text` exactly.
  bool wait_for_row(int row, std::string_view text,
                    std::chrono::milliseconds timeout = default_timeout);
  // Pumps until the child has ended and its output has been read to the
  // end: the end of file that the pty gives once the child and every other
  // holder of the terminal have closed it. After a timeout the status says
  // `running` (or how the child ended, when something still holds the
  // terminal) and the child is left alone.
  ExitStatus wait_exit(std::chrono::milliseconds timeout = default_timeout);

  // ---- The screen. Rows and columns are 1-based. ----
  // As the emulator shows them (see Emulator).
  [[nodiscard]] int rows() const { return emulator_.rows(); }
  [[nodiscard]] int cols() const { return emulator_.cols(); }
  [[nodiscard]] char32_t cell(int row, int col) const { return emulator_.cell(row, col); }
  [[nodiscard]] std::string row_text(int row) const { return emulator_.row_text(row); }
  [[nodiscard]] std::string screen_text() const { return emulator_.screen_text(); }
  [[nodiscard]] CursorPos cursor() const { return emulator_.cursor(); }
  [[nodiscard]] bool cursor_visible() const { return emulator_.cursor_visible(); }
  [[nodiscard]] bool alt_screen_active() const { return emulator_.alt_screen_active(); }
  // The program switched to the alternate screen at least once.
  [[nodiscard]] bool alt_screen_used() const { return emulator_.alt_screen_used(); }
  [[nodiscard]] int bells() const { return emulator_.bells(); }
  // Bytes the program has written to the terminal, all told.
  [[nodiscard]] std::size_t bytes_received() const { return bytes_received_; }
  // Those bytes themselves, as the program wrote them, before the emulator
  // made anything of them.
  [[nodiscard]] const std::string& output() const { return output_; }

  // ---- The terminal and the child. ----
  // New size for the emulator and the pty; the kernel sends SIGWINCH.
  void resize(int rows, int cols);
  // The same without first reading what the program has written: a resize
  // in the middle of its output, as a user's terminal may have it.
  void resize_during_output(int rows, int cols);
  [[nodiscard]] pid_t child_pid() const { return pid_; }
  void signal(int sig);
  // Stops and restarts the terminal's output, as a stalled connection does:
  // while stopped, the program's writes to the terminal take no byte. Once
  // the child is reaped the slave is let go, and these do nothing.
  void stop_output();
  void start_output();
  // Closes the pty's master side: the child's session sees a hang-up.
  // Keys are dropped from then on and termios_now() fails.
  void hang_up();
  // The modes the pty had before the child started, and has now.
  [[nodiscard]] const termios& initial_termios() const { return initial_modes_; }
  [[nodiscard]] termios termios_now() const;
  // Sets the terminal's modes, as a shell does when a job stops.
  void set_termios(const termios& modes);
  // What the child has written to its standard error so far.
  [[nodiscard]] std::string stderr_text() const;

 private:
  void write_pending();
  // Reads what the master has now, without waiting; returns the byte count.
  std::size_t drain();
  // Answers the requests among the output from `first` on.
  void answer_requests(std::size_t first);
  // Waits up to `timeout` for output (or the child's end), then drains.
  void step(std::chrono::milliseconds timeout);
  // Reaps the child if it has ended, and lets go of the slave; true once it
  // is reaped.
  bool try_reap();
  bool finished() const { return status_.how != ExitStatus::How::running; }
  // Nothing more can be read: the pty gave its end of file, or was hung up.
  bool output_at_end() const { return !master_.valid() || output_ended_; }

  Emulator emulator_;
  UniqueFd master_;
  // The slave, held open while the child runs: its descriptors for the
  // terminal may all be closed for a while (before it opens /dev/tty) and
  // the master must not read end of file then.
  UniqueFd slave_;
  UniqueFd stderr_file_;
  // Readable when the child has ended; invalid if pidfd_open failed.
  UniqueFd pidfd_;
  pid_t pid_ = -1;
  ExitStatus status_;
  termios initial_modes_{};

  std::string pending_;  // keys not yet taken by the pty
  bool output_ended_ = false;
  std::size_t bytes_received_ = 0;
  std::string output_;
  std::vector<std::pair<std::string, std::string>> answers_;
};

}  // namespace e2e
