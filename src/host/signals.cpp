#include "host/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace host {

namespace {

constexpr std::array termination_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::array crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
constexpr std::array ignored_signals = {SIGPIPE, SIGXFSZ};

volatile std::sig_atomic_t noted_termination = 0;
volatile std::sig_atomic_t resized = 0;
int wakeup_pipe[2] = {-1, -1};

void (*termination_cleanup)() = nullptr;

// The crash handler's own copies: it must not touch the program's objects.
volatile std::sig_atomic_t crash_restore_armed = 0;
int crash_terminal = -1;
struct termios crash_modes {};
char crash_bytes[128];
std::size_t crash_length = 0;

// The mask the program runs with, and the one held around terminal writes.
sigset_t normal_mask;
sigset_t held_mask;

struct Saved {
  int signal_number;
  struct sigaction action;
};
std::array<Saved, termination_signals.size() + crash_signals.size() + ignored_signals.size() + 1>
    saved_actions{};

void wake_up() {
  if (wakeup_pipe[1] >= 0) {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] const auto ignored = ::write(wakeup_pipe[1], &byte, 1);
    errno = saved_errno;
  }
}

void on_termination(int signal_number) {
  if (noted_termination == 0) noted_termination = signal_number;
  wake_up();
}

void on_resize(int) {
  resized = 1;
  wake_up();
}

void on_crash(int signal_number) {
  if (crash_restore_armed != 0) {
    [[maybe_unused]] const auto ignored = ::write(crash_terminal, crash_bytes, crash_length);
    ::tcsetattr(crash_terminal, TCSANOW, &crash_modes);
  }
  // SA_RESETHAND has put the default action back, and SA_NODEFER lets it
  // through at once: the signal ends the program whether it came from a
  // fault or from kill.
  ::raise(signal_number);
}

void install(std::size_t slot, int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART: a blocked call returns EINTR
  saved_actions[slot].signal_number = signal_number;
  ::sigaction(signal_number, &action, &saved_actions[slot].action);
  sigaddset(&held_mask, signal_number);
}

}  // namespace

SignalHandling::SignalHandling() {
  if (::pipe2(wakeup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wakeup_pipe[0] = wakeup_pipe[1] = -1;
  ::sigprocmask(SIG_SETMASK, nullptr, &normal_mask);
  sigemptyset(&held_mask);
  std::size_t slot = 0;
  for (const int signal_number : termination_signals) install(slot++, signal_number, on_termination, 0);
  for (const int signal_number : crash_signals) {
    install(slot++, signal_number, on_crash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
  for (const int signal_number : ignored_signals) install(slot++, signal_number, SIG_IGN, 0);
  install(slot, SIGWINCH, on_resize, 0);
}

SignalHandling::~SignalHandling() {
  for (const Saved& saved : saved_actions) ::sigaction(saved.signal_number, &saved.action, nullptr);
  for (int& end : wakeup_pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void set_termination_cleanup(void (*cleanup)()) { termination_cleanup = cleanup; }

void set_crash_restore(int terminal, const struct termios& modes, const char* bytes,
                       std::size_t length) {
  crash_restore_armed = 0;
  crash_terminal = terminal;
  crash_modes = modes;
  crash_length = std::min(length, sizeof crash_bytes);
  std::memcpy(crash_bytes, bytes, crash_length);
  crash_restore_armed = 1;
}

void clear_crash_restore() { crash_restore_armed = 0; }

void note_termination(int signal_number) {
  if (noted_termination == 0) noted_termination = signal_number;
}

int noted_termination_signal() { return noted_termination; }

void end_if_signalled() {
  static bool ending = false;
  const int signal_number = noted_termination;
  // The clean-up's own requests pass through here too: they must not end it early.
  if (signal_number == 0 || ending) return;
  ending = true;
  if (termination_cleanup != nullptr) termination_cleanup();
  ::signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // only if the signal did not end the program
}

bool take_resize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

int wakeup_handle() { return wakeup_pipe[0]; }

void drain_wakeup() {
  char bytes[64];
  while (wakeup_pipe[0] >= 0 && ::read(wakeup_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

SignalsHeld::SignalsHeld() { ::sigprocmask(SIG_BLOCK, &held_mask, &previous_); }

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void wait_for_terminal(int terminal, int timeout_ms) {
  pollfd room{terminal, POLLOUT, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  // The signals come through only here.
  ::ppoll(&room, 1, timeout_ms < 0 ? nullptr : &limit, &normal_mask);
}

}  // namespace host
