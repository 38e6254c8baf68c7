#include "files/os_request.hpp"

#include "host/signals.hpp"

namespace files {

namespace {
void (*before_waiting_action)() = nullptr;
unsigned requests_made = 0;
unsigned request_to_fail = 0;  // 0: none
int injected_error = 0;
}  // namespace

OsOutcome outcome_of(const host::SysResult& result) {
  if (result.ok()) return {result.value, base::no_failure, host::Condition::none};
  return {result.value, failure_of(result.condition, Target::file), result.condition};
}

void set_before_waiting(void (*action)()) { before_waiting_action = action; }

namespace detail {
void before_waiting() {
  if (before_waiting_action != nullptr) before_waiting_action();
}

bool take_injected_fault(host::SysResult& result) {
  ++requests_made;
  if (request_to_fail == 0 || requests_made != request_to_fail) return false;
  result = host::refusal(injected_error);
  return true;
}

// A termination signal that arrived during the request ends the program
// here, between requests, where its files are in order.
void finish_request() { host::end_if_signalled(); }
}  // namespace detail

OsOutcome run_close_request(int handle) {
  host::SysResult result;
  const bool refused_by_test = detail::take_injected_fault(result);
  const host::SysResult closed = host::close_handle(handle);
  if (!refused_by_test) result = closed;
  const OsOutcome outcome = outcome_of(result);
  detail::finish_request();
  return outcome;
}

void fail_os_request(unsigned request_count, int error) {
  request_to_fail = request_count == 0 ? 0 : requests_made + request_count;
  injected_error = error;
}

unsigned os_requests_made() { return requests_made; }

}  // namespace files
