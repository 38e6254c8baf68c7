#pragma once

#include <functional>
#include <utility>

#include "base/failure_numbers.hpp"
#include "base/failure_state.hpp"
#include "files/os_errors.hpp"
#include "host/os_calls.hpp"
#include "host/signals.hpp"

namespace files {

// What an operating-system request came to: its value, or the condition of
// its refusal and the failure number that it has for a file. A caller whose
// request was on another target looks the condition up for it (failure_of).
struct OsOutcome {
  long value = 0;
  base::FailureNumber failure = base::no_failure;
  host::Condition condition = host::Condition::none;
  [[nodiscard]] bool succeeded() const { return condition == host::Condition::none; }
};

// Reads a request's result as an outcome; makes no request.
OsOutcome outcome_of(const host::SysResult& result);

// Whether a request may keep the program waiting: a device's or a stream's
// read or write, an open of a FIFO. The console's output is shown first, and
// the system call waits through the run's signal handling.
enum class MayWait : bool { no, yes };

// The one gateway through which every file and device request of a run
// passes: counts it, makes it (or the refusal a test asked for) and reads its
// outcome. A termination signal that arrived during a request ends the
// program after it, between requests, where the files are in order.
class Gateway {
 public:
  // Never raises: the caller knows what the request was for and raises the
  // failure that a refusal has there.
  template <typename Request>
  OsOutcome run_os_request(Request&& request, MayWait may_wait = MayWait::no) {
    if (may_wait == MayWait::yes && before_waiting_) before_waiting_();
    host::SysResult result;
    if (!take_injected_fault(result)) result = request();
    const OsOutcome outcome = outcome_of(result);
    finish_request();
    return outcome;
  }

  // The value the request gave, or its refusal raised with the failure it
  // has for the target.
  template <typename Request>
  long request_or_raise(Target target, Request&& request, MayWait may_wait = MayWait::no) {
    const OsOutcome outcome = run_os_request(std::forward<Request>(request), may_wait);
    raise_if_refused(target, outcome);
    return outcome.value;
  }

  // The same for a request on a file, a device or an open serial port.
  template <typename Request>
  long request_or_raise(Request&& request, MayWait may_wait = MayWait::no) {
    return request_or_raise(Target::file, std::forward<Request>(request), may_wait);
  }

  // The request that closes a handle. Linux gives the handle back even when
  // the close reports an error, so a refusal asked for by a test is made with
  // the close, not in its place.
  OsOutcome run_close_request(int handle);
  // The close of a handle (none: -1, nothing to close), its refusal raised
  // with the failure it has for the target.
  void close_or_raise(Target target, int handle);

  // Raises a refused outcome with the failure it has for the target.
  static void raise_if_refused(Target target, const OsOutcome& outcome) {
    if (!outcome.succeeded()) base::raise_failure(failure_of(outcome.condition, target));
  }

  // What is done before a request that may wait: the dialogue shows what the
  // console has drawn. None does nothing.
  void set_before_waiting(std::function<void()> action) { before_waiting_ = std::move(action); }

  // The run's signal handling: a termination signal that arrived during a
  // request ends the program after it, and a request that may wait waits
  // through it. None (a test's gateway): requests are made as they are.
  void use_signals(host::SignalHandling* signals) { signals_ = signals; }
  // What a system call of a request waits through: none when it never waits.
  [[nodiscard]] host::SignalHandling* waits(MayWait may_wait) const {
    return may_wait == MayWait::yes ? signals_ : nullptr;
  }

  // Test seam, in the manner of a countdown: the request with this count
  // (counting from 1 after the call) is refused with this errno instead of
  // being made; 0 turns it off. Requests are counted whether or not one is
  // armed.
  void fail_os_request(unsigned request_count, int error);
  [[nodiscard]] unsigned os_requests_made() const { return requests_made_; }

 private:
  bool take_injected_fault(host::SysResult& result);
  void finish_request();

  std::function<void()> before_waiting_;
  host::SignalHandling* signals_ = nullptr;
  unsigned requests_made_ = 0;
  unsigned request_to_fail_ = 0;  // 0: none
  int injected_error_ = 0;
};

}  // namespace files
