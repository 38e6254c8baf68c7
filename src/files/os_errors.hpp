#pragma once

#include <cstdint>

#include "base/failure_numbers.hpp"

namespace failure {

// The failure number of an operating system's extended error code (the
// program behaves as under version 3 or later: codes 32 and 33 give 70, every
// code above 33 gives 75).
FailureNumber os_error_to_failure(std::uint16_t code);

// The failure number of a device-error code 0-15: codes 0-12 are the
// conditions of extended errors 19-31 in the same order; 13-15 give 51.
FailureNumber device_error_to_failure(std::uint8_t code);

}  // namespace failure
