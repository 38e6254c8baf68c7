#include "base/failure_state.hpp"

#include "base/memory_reserve.hpp"

namespace base {

namespace {
FailureState state;
}

FailureState& failure_state() { return state; }

void reset_failure_state() { state = FailureState{}; }

void record_pending_failure(FailureNumber number) {
  if (state.pending_failure == 0) state.pending_failure = number;
}

void check_pending_failure() {
  if (state.pending_failure != 0) raise_failure(no_failure);
}

void mark_call_site(CallSite site) { state.current_position = site; }

void raise_failure(FailureNumber number) {
  // The first failure of a run is the one reported; a later one only leaves.
  if (state.failure_number == 0) {
    if (state.pending_failure != 0) {
      number = static_cast<FailureNumber>(state.pending_failure);
      state.pending_failure = 0;
    }
    state.failure_number = number;
    if (number < first_internal_failure) state.failure_position = state.current_position;
  }
  // A failure ends the run: its report may find the heap full.
  release_memory_reserve();
  throw FailureRaised{};
}

}  // namespace base
