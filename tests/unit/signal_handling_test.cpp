// The program's signal dispositions while it runs: every signal whose
// default action would end it with the terminal in raw mode has a handler
// of the program's, the two that would end it for a write are ignored, and
// what was found is put back at the end. The signals themselves are sent in
// the end-to-end tests; this catches a signal left out of the lists at once.

#include "host/signals.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <vector>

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
    const host::SignalHandling handling;
    for (const int number : ending) {
      EXPECT_NE(handler_of(number), SIG_DFL) << "signal " << number << " has no handler";
      EXPECT_NE(handler_of(number), SIG_IGN) << "signal " << number << " is ignored";
    }
    EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
    EXPECT_EQ(handler_of(SIGXFSZ), SIG_IGN);
  }
  for (const int number : all) EXPECT_EQ(handler_of(number), SIG_DFL) << "signal " << number << " not put back";
}

}  // namespace
