#include "host/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace host {

namespace {

constexpr std::array termination_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::array ignored_signals = {SIGPIPE, SIGXFSZ};
// The program's own faults: the system ends the program by them even where
// they were ignored.
constexpr std::array fault_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS};
// Every other signal whose default action ends the program, but for the
// real-time signals, which are added by number.
constexpr std::array restoring_signals = {SIGXCPU, SIGALRM,   SIGUSR1, SIGUSR2, SIGVTALRM,
                                          SIGPROF, SIGSTKFLT, SIGPWR,  SIGIO};

volatile std::sig_atomic_t noted_termination = 0;
volatile std::sig_atomic_t resized = 0;
int wakeup_pipe[2] = {-1, -1};

// The handlers' own copies: they must not touch the program's objects. The
// restore bytes are kept twice, so that a handler always finds a whole copy:
// the renderer fills the one not in use, then makes it the one in use.
volatile std::sig_atomic_t restore_armed = 0;
int restore_terminal = -1;
struct termios restore_modes_found {};
struct termios restore_raw_modes {};
struct Bytes {
  char bytes[256];
  std::size_t length = 0;
  void take(std::string_view from) {
    length = std::min(from.size(), sizeof bytes);
    std::memcpy(bytes, from.data(), length);
  }
};
struct RestoreBytes {
  Bytes when_taken;
  Bytes after_a_drop;
};
std::array<RestoreBytes, 2> restore_bytes{};
std::atomic<int> restore_bytes_in_use{0};

// The rest of a write to the terminal that waits in wait_for_terminal.
std::atomic<const char*> output_waiting{nullptr};
std::atomic<std::size_t> output_waiting_length{0};

void wake_up() {
  if (wakeup_pipe[1] >= 0) {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] const auto ignored = ::write(wakeup_pipe[1], &byte, 1);
    errno = saved_errno;
  }
}

// Writes what the terminal takes at once; the handle does not wait. True
// when it took every byte.
bool write_what_is_taken(const char* bytes, std::size_t length) {
  while (length > 0) {
    const auto put = ::write(restore_terminal, bytes, length);
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      return false;
    }
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

// Async-signal-safe: the rest of a waiting write, then the end's bytes, then
// the modes found, at once. A terminal that does not take them all loses
// what waits for it, here and in the kernel, so that the end's bytes come
// next, after a byte that ends a sequence the drop may have cut.
void put_terminal_back() {
  if (restore_armed == 0) return;
  const int saved_errno = errno;
  const RestoreBytes& end = restore_bytes[static_cast<std::size_t>(restore_bytes_in_use.load())];
  bool taken = true;
  if (const char* waiting = output_waiting.load(); waiting != nullptr) {
    taken = write_what_is_taken(waiting, output_waiting_length.load());
    output_waiting_length = 0;  // the screen is drawn again after a stop in any case
  }
  if (taken) taken = write_what_is_taken(end.when_taken.bytes, end.when_taken.length);
  if (!taken) {
    ::tcflush(restore_terminal, TCOFLUSH);
    write_what_is_taken(end.after_a_drop.bytes, end.after_a_drop.length);
  }
  ::tcsetattr(restore_terminal, TCSANOW, &restore_modes_found);
  errno = saved_errno;
}

void on_termination(int signal_number) {
  if (noted_termination == 0) noted_termination = signal_number;
  wake_up();
}

void on_resize(int) {
  resized = 1;
  wake_up();
}

void on_restoring_signal(int signal_number) {
  put_terminal_back();
  // SA_RESETHAND has put the default action back, and SA_NODEFER lets it
  // through at once: the signal ends the program whether it came from a
  // fault or from kill.
  ::raise(signal_number);
}

// The signal's default action, at once and also where it was blocked.
// Async-signal-safe.
void take_default_action(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
}

void take_terminal_again() {
  if (restore_armed != 0) {
    const int saved_errno = errno;
    ::tcsetattr(restore_terminal, TCSANOW, &restore_raw_modes);
    errno = saved_errno;
  }
  on_resize(SIGCONT);
}

void on_stop(int) {
  const int saved_errno = errno;
  put_terminal_back();
  // Stopped by the default action until continued, when on_continue takes
  // the terminal again. The system does not stop a process group that no
  // shell watches over (an orphaned one): then it goes on at once, and the
  // terminal is taken again here.
  take_default_action(SIGTSTP);
  struct sigaction again {};
  again.sa_handler = on_stop;
  sigemptyset(&again.sa_mask);
  ::sigaction(SIGTSTP, &again, nullptr);
  take_terminal_again();
  errno = saved_errno;
}

void on_continue(int) { take_terminal_again(); }

}  // namespace

// A signal ignored when the program starts (by nohup, or a shell for a job
// in the background) stays ignored, as whoever started the program asked;
// every signal is held meanwhile, so that none reaches a handler in the
// moment before it is ignored again. The program's own faults are handled
// all the same, and so are SIGCONT and SIGWINCH, which only tell it something.
SignalHandling::SignalHandling(Ends ends) {
  sigset_t every_signal;
  sigfillset(&every_signal);
  ::sigprocmask(SIG_BLOCK, &every_signal, &normal_mask_);
  sigemptyset(&held_mask_);
  constexpr bool stay = true;
  constexpr bool handle = false;
  for (const int signal_number : termination_signals) install(signal_number, on_termination, 0, stay);
  for (const int signal_number : ignored_signals) install(signal_number, SIG_IGN, 0, handle);
  if (ends == Ends::files) {
    ::sigprocmask(SIG_SETMASK, &normal_mask_, nullptr);
    return;
  }
  // The key waits wake up on it.
  if (::pipe2(wakeup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wakeup_pipe[0] = wakeup_pipe[1] = -1;
  const auto restoring = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (const int signal_number : fault_signals) install(signal_number, on_restoring_signal, restoring, handle);
  for (const int signal_number : restoring_signals) install(signal_number, on_restoring_signal, restoring, stay);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    install(signal_number, on_restoring_signal, restoring, stay);
  }
  install(SIGTSTP, on_stop, 0, stay);
  install(SIGCONT, on_continue, 0, handle);
  install(SIGWINCH, on_resize, 0, handle);
  ::sigprocmask(SIG_SETMASK, &normal_mask_, nullptr);
}

// Whether a signal the program was started with ignored stays ignored: then
// its disposition is put back at once, and it is never raised.
void SignalHandling::install(int signal_number, void (*handler)(int), int flags, bool stays_ignored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART: a blocked call returns EINTR
  const auto slot = static_cast<std::size_t>(signal_number);
  struct sigaction& found = saved_actions_[slot];
  if (::sigaction(signal_number, &action, &found) != 0) return;
  if (stays_ignored && found.sa_handler == SIG_IGN) {
    ::sigaction(signal_number, &found, nullptr);
    left_ignored_[slot] = true;
    return;
  }
  installed_[slot] = true;
  sigaddset(&held_mask_, signal_number);
}

SignalHandling::~SignalHandling() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    const auto slot = static_cast<std::size_t>(signal_number);
    if (installed_[slot]) ::sigaction(signal_number, &saved_actions_[slot], nullptr);
  }
  for (int& end : wakeup_pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void arm_terminal_restore(int terminal, const struct termios& modes_found, const struct termios& raw_modes) {
  restore_armed = 0;
  restore_terminal = terminal;
  restore_modes_found = modes_found;
  restore_raw_modes = raw_modes;
  restore_armed = 1;
}

void set_restore_bytes(std::string_view bytes, std::string_view after_a_drop) {
  const int unused = 1 - restore_bytes_in_use.load();
  RestoreBytes& copy = restore_bytes[static_cast<std::size_t>(unused)];
  copy.when_taken.take(bytes);
  copy.after_a_drop.take(after_a_drop);
  restore_bytes_in_use = unused;
}

std::string_view restore_bytes_now() {
  const Bytes& end = restore_bytes[static_cast<std::size_t>(restore_bytes_in_use.load())].when_taken;
  return {end.bytes, end.length};
}

void disarm_terminal_restore() { restore_armed = 0; }

void note_termination(int signal_number) {
  if (noted_termination == 0) noted_termination = signal_number;
}

int noted_termination_signal() { return noted_termination; }

void SignalHandling::end_if_signalled() {
  const int signal_number = noted_termination;
  // The clean-up's own requests pass through here too: they must not end it early.
  if (signal_number == 0 || ending_) return;
  ending_ = true;
  if (termination_cleanup_) termination_cleanup_();
  // Whoever started the program asked that this signal never end it: the
  // dialogue cannot go on all the same, and the exit status says so.
  if (left_ignored_[static_cast<std::size_t>(signal_number)]) ::_exit(1);
  take_default_action(signal_number);
  ::_exit(128 + signal_number);  // only if the signal did not end the program
}

bool take_resize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

bool resize_pending() { return resized != 0; }

const volatile std::sig_atomic_t* resize_flag() { return &resized; }

int wakeup_handle() { return wakeup_pipe[0]; }

void drain_wakeup() {
  char bytes[64];
  while (wakeup_pipe[0] >= 0 && ::read(wakeup_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void SignalHandling::after_interrupted_wait() {
  end_if_signalled();
  if (interrupted_wait_action_) interrupted_wait_action_();
}

SignalHandling::Held::Held(const SignalHandling& handling) {
  ::sigprocmask(SIG_BLOCK, &handling.held_mask_, &previous_);
}

SignalHandling::Held::~Held() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int SignalHandling::wait_for_handle(int handle, short events, int timeout_ms) {
  const Held held(*this);
  end_if_signalled();
  pollfd wait{handle, events, 0};
  const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  // The held signals come through only inside the wait.
  return ::ppoll(&wait, handle < 0 ? 0 : 1, timeout_ms < 0 ? nullptr : &limit, &normal_mask_);
}

void SignalHandling::wait_for_terminal(int terminal, std::string_view& rest, int timeout_ms) {
  output_waiting_length = rest.size();
  output_waiting = rest.data();
  pollfd room{terminal, POLLOUT, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  // The signals come through only here, so a handler finds the rest whole.
  ::ppoll(&room, 1, timeout_ms < 0 ? nullptr : &limit, &normal_mask_);
  output_waiting = nullptr;
  rest.remove_prefix(rest.size() - output_waiting_length.load());
}

}  // namespace host
