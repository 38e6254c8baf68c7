#include "files/os_request.hpp"


namespace files {

OsOutcome outcome_of(const host::SysResult& result) {
  if (result.ok()) return {result.value, base::no_failure, host::Condition::none};
  return {result.value, failure_of(result.condition, Target::file), result.condition};
}

bool Gateway::take_injected_fault(host::SysResult& result) {
  ++requests_made_;
  if (request_to_fail_ == 0 || requests_made_ != request_to_fail_) return false;
  result = host::refusal(injected_error_);
  return true;
}

void Gateway::finish_request() {
  if (signals_ != nullptr) signals_->end_if_signalled();
}

OsOutcome Gateway::run_close_request(int handle) {
  host::SysResult result;
  const bool refused_by_test = take_injected_fault(result);
  const host::SysResult closed = host::close_handle(handle);
  if (!refused_by_test) result = closed;
  const OsOutcome outcome = outcome_of(result);
  finish_request();
  return outcome;
}

void Gateway::close_or_raise(Target target, int handle) {
  if (handle >= 0) raise_if_refused(target, run_close_request(handle));
}

void Gateway::fail_os_request(unsigned request_count, int error) {
  request_to_fail_ = request_count == 0 ? 0 : requests_made_ + request_count;
  injected_error_ = error;
}

}  // namespace files
