#pragma once

#include <array>
#include <string>

namespace host {

// Where the printers and serial ports are. One table, which tests point at a
// FIFO or a pseudo-terminal; users have no setting for it.
struct DevicePaths {
  std::array<std::string, 3> printers{"/dev/lp0", "/dev/lp1", "/dev/lp2"};
  std::array<std::string, 4> serial_ports{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
};

}  // namespace host
