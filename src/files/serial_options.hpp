#pragma once

#include <optional>
#include <string_view>

#include "host/serial_port.hpp"

namespace files {

// What follows the colon of "COM1:" to "COM4:": speed, parity, data bits and
// stop bits, comma-separated in this order, each of them may be empty; then
// any of LF (a line end sends 0Ah after 0Dh), CS (hardware handshake) and RS
// (RTS kept low).
struct SerialOptions {
  host::SerialSettings settings;
  bool line_feed = false;
};

// None when the options do not parse (failure 64 for the caller).
std::optional<SerialOptions> parse_serial_options(std::string_view options);

}  // namespace files
