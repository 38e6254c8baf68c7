// The program's signal dispositions while it runs: every signal whose
// default action would end it with the terminal in raw mode has a handler
// of the program's, the two that would end it for a write are ignored, and
// what was found is put back at the end; a signal that ends the run puts the
// terminal back first, in a child process that the signal ends.

#include "host/signals.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/os_calls.hpp"

namespace {

// Each signal's disposition, set to the default for the test and put back.
class DefaultDispositions {
 public:
  explicit DefaultDispositions(const std::vector<int>& signals) {
    for (const int number : signals) {
      struct sigaction found {};
      ::sigaction(number, nullptr, &found);
      saved_[number] = found;
      struct sigaction as_default {};
      as_default.sa_handler = SIG_DFL;
      ::sigaction(number, &as_default, nullptr);
    }
  }
  ~DefaultDispositions() {
    for (const auto& [number, found] : saved_) ::sigaction(number, &found, nullptr);
  }
  DefaultDispositions(const DefaultDispositions&) = delete;
  DefaultDispositions& operator=(const DefaultDispositions&) = delete;

 private:
  std::map<int, struct sigaction> saved_;
};

void (*handler_of(int number))(int) {
  struct sigaction now {};
  ::sigaction(number, nullptr, &now);
  return now.sa_handler;
}

TEST(SignalHandling, EverySignalThatWouldEndTheRunHasAHandlerAndAllIsPutBackAfter) {
  std::vector<int> ending = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE, SIGABRT,
                             SIGILL,  SIGXCPU, SIGALRM,   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPWR,
                             SIGTRAP, SIGSYS,  SIGSTKFLT, SIGIO,   SIGTSTP, SIGCONT,   SIGWINCH};
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) ending.push_back(number);
  std::vector<int> all = ending;
  all.insert(all.end(), {SIGPIPE, SIGXFSZ});
  const DefaultDispositions defaults(all);
  {
    const host::SignalHandling handling(host::SignalHandling::Ends::files_and_terminal);
    for (const int number : ending) {
      EXPECT_NE(handler_of(number), SIG_DFL) << "signal " << number << " has no handler";
      EXPECT_NE(handler_of(number), SIG_IGN) << "signal " << number << " is ignored";
    }
    EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
    EXPECT_EQ(handler_of(SIGXFSZ), SIG_IGN);
  }
  for (const int number : all) EXPECT_EQ(handler_of(number), SIG_DFL) << "signal " << number << " not put back";
}

// Each signal whose default action ends the run, and which the program does
// not take as a termination: in a child that has raw modes on a terminal and
// the end's bytes set, the signal puts back the modes found and writes the
// bytes, then ends the child by itself.
TEST(SignalHandling, ASignalThatEndsTheRunPutsTheTerminalBackFirst) {
  std::vector<int> restoring = {SIGSEGV, SIGBUS,  SIGFPE,    SIGABRT, SIGILL,    SIGTRAP, SIGSYS,  SIGXCPU,
                                SIGALRM, SIGUSR1, SIGUSR2,   SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR, SIGIO};
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) restoring.push_back(number);
  constexpr std::string_view end_bytes = "\x1b[?25h\x1b[r";
  for (const int number : restoring) {
    SCOPED_TRACE("signal " + std::to_string(number));
    int ends[2] = {-1, -1};
    ASSERT_EQ(::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr), 0) << std::strerror(errno);
    const host::Handle controller_end(ends[0]);
    const host::Handle terminal_end(ends[1]);
    const int controller = controller_end.get();
    const int terminal = terminal_end.get();
    termios found{};
    ::tcgetattr(terminal, &found);
    termios raw = found;
    ::cfmakeraw(&raw);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      const rlimit no_core{0, 0};  // a fault signal would leave one
      ::setrlimit(RLIMIT_CORE, &no_core);
      const host::SignalHandling handling(host::SignalHandling::Ends::files_and_terminal);
      host::arm_terminal_restore(terminal, found, raw);
      host::set_restore_bytes(end_bytes, end_bytes);
      ::tcsetattr(terminal, TCSANOW, &raw);
      ::raise(number);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << "wait status " << status;
    termios now{};
    ::tcgetattr(terminal, &now);
    const bool modes_back = now.c_lflag == found.c_lflag && now.c_iflag == found.c_iflag && now.c_oflag == found.c_oflag;
    EXPECT_TRUE(modes_back) << "the terminal was left in raw mode";
    // The bytes written before the modes reach the other side in a moment.
    pollfd sent_any{controller, POLLIN, 0};
    char sent[64] = {};
    const ssize_t got = ::poll(&sent_any, 1, modes_back ? 1000 : 0) == 1 ? ::read(controller, sent, sizeof sent) : 0;
    EXPECT_EQ(std::string_view(sent, got > 0 ? static_cast<std::size_t>(got) : 0), end_bytes);
  }
}

// Without a terminal, only the ends that close the files are the program's:
// every other signal keeps its default action, which ends, stops or goes on
// as a handler would, with nothing to put back.
TEST(SignalHandling, WithoutATerminalOnlyTheTerminationSignalsAreHandled) {
  const std::vector<int> termination = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  const std::vector<int> left_default = {SIGSEGV, SIGUSR1, SIGALRM, SIGTSTP, SIGCONT, SIGWINCH, SIGRTMIN};
  std::vector<int> all = termination;
  all.insert(all.end(), left_default.begin(), left_default.end());
  all.insert(all.end(), {SIGPIPE, SIGXFSZ});
  const DefaultDispositions defaults(all);
  {
    const host::SignalHandling handling(host::SignalHandling::Ends::files);
    for (const int number : termination) EXPECT_NE(handler_of(number), SIG_DFL) << "signal " << number;
    for (const int number : left_default) EXPECT_EQ(handler_of(number), SIG_DFL) << "signal " << number;
    EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
    EXPECT_EQ(handler_of(SIGXFSZ), SIG_IGN);
  }
  for (const int number : all) EXPECT_EQ(handler_of(number), SIG_DFL) << "signal " << number << " not put back";
}

}  // namespace
