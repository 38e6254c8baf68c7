#pragma once

#include <cstdint>

#include "base/failure_numbers.hpp"
#include "host/os_conditions.hpp"

namespace files {

// What a refused request was doing, when that changes its failure number.
enum class Target : std::uint8_t {
  file,          // any request on a file, a device or an open serial port but a write
  disk_write,    // a write to a disk file
  device_write,  // a write to a device, a pipe, standard output or a serial port
  printer,       // opening and writing a printer
  serial_port,   // opening a serial port
};

// The failure number of a refusal's condition for this target: the one
// table from what the system said to what the program reports.
base::FailureNumber failure_of(host::Condition condition, Target target);

}  // namespace files
