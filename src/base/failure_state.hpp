#pragma once

#include <cstdint>

#include "base/failure_numbers.hpp"

namespace base {

// A call site of the main sequence: the fixed number that a failure report
// shows after "pgm-ctr:".
using CallSite = std::uint16_t;

// One instance for the run; every field is zero when the program starts.
struct FailureState {
  std::uint16_t pending_failure = 0;   // a number answer that did not fit, until the next test
  std::uint16_t failure_number = 0;    // the number raised, for the report
  std::uint16_t failure_position = 0;  // the call site reported with it; 0 = none
  std::uint16_t current_position = 0;  // the call site of the main sequence's current call
};

FailureState& failure_state();

// Zeroes the state; the program's entry does it once at start.
void reset_failure_state();

// Keeps the number as the pending failure unless one is pending already.
void record_pending_failure(FailureNumber number);

// The pending-failure test: returns when nothing is pending, and otherwise
// raises the pending number.
void check_pending_failure();

// The call the main sequence makes next: an ordinary failure raised during
// it is reported at this site.
void mark_call_site(CallSite site);

// Thrown by raise_failure. Only the program's entry catches it: it draws the
// report and ends the program; the objects unwound on the way put back what
// they hold.
struct FailureRaised {};

// Records the failure (a pending one wins over this number; an ordinary one
// takes the current call site) and throws FailureRaised. Prints nothing and
// closes nothing. Never returns.
[[noreturn]] void raise_failure(FailureNumber number);

}  // namespace base
