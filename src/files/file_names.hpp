#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text.hpp"

namespace files {

// Where a file's bytes come from or go to: the named devices, in table
// order, then the two kinds the file system gives.
enum class Kind : std::uint16_t {
  null_device = 0x00,      // "NULL:"
  keyboard = 0x02,         // "KYBD:"
  screen = 0x04,           // "SCRN:"
  console_output = 0x06,   // "CONS:"
  printer_1 = 0x08,        // "LPT1:" to "LPT3:"
  printer_2 = 0x0A,
  printer_3 = 0x0C,
  serial_port_1 = 0x0E,    // "COM1:" to "COM4:"
  serial_port_2 = 0x10,
  serial_port_3 = 0x12,
  serial_port_4 = 0x14,
  character_device = 0x16,  // a device reached through the file system
  disk_file = 0x18,
};

bool is_printer(Kind kind);
bool is_serial_port(Kind kind);
// 0 for printer 1 or serial port 1, and so on.
int device_index(Kind kind);

inline constexpr std::size_t file_name_limit = 255;
// On the command line, the name of standard input as the text file and of
// standard output as the record file.
inline constexpr std::string_view standard_stream_name = "-";

// Where a name comes from. Typed at the console, it is code page 437 bytes
// (turned into the locale's characters for the file system) and "-" is a
// file of that name; given on the command line, it is the bytes as given and
// "-" is the standard stream of the open's direction, used as the file or
// stream that it is.
enum class NameOrigin : std::uint8_t { typed, command_line };

inline bool names_standard_stream(std::string_view name, NameOrigin origin) {
  return origin == NameOrigin::command_line && name == standard_stream_name;
}
// A named device's name is five bytes: "SCRN:"; what follows plays no part
// (but the options of a serial port).
inline constexpr std::size_t device_name_length = 5;

// A name as the operating system will receive it: its first 255 bytes, in the
// case the user typed (Linux file names keep their case); a typed name in the
// locale's characters, a name from the command line as given.
struct PreparedName {
  base::Text name;
  base::Text upper_case;  // for the named-device test and the wildcard check only
};

// Raises 64 when the result is empty or holds '*', '?' or the byte 0.
PreparedName prepare_file_name(std::string_view name, NameOrigin origin = NameOrigin::typed);

// The kind of the named device whose five-byte name ("SCRN:") the upper-cased
// prepared name starts with; none for an ordinary file name.
std::optional<Kind> named_device_kind(std::string_view upper_case_name);

}  // namespace files
