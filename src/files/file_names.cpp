/*
 * Prepares a file name for opening and maps device names to kinds. The upper-cased copy serves the
 * checks and the device lookup, while the name for the system keeps its case.
 */
#include "files/file_names.hpp"

#include <array>

#include "base/failure_state.hpp"
#include "charset/file_system_names.hpp"

namespace files {

namespace {
// The order must follow Kind: an entry's index times 2 is its value.
constexpr std::array<std::string_view, 11> device_names = {
    "NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:"};
}  // namespace

bool is_printer(Kind kind) { return kind >= Kind::printer_1 && kind <= Kind::printer_3; }

bool is_serial_port(Kind kind) { return kind >= Kind::serial_port_1 && kind <= Kind::serial_port_4; }

// Meaningful for printers and serial ports only; printer_3 gives (0x0C - 0x08) / 2 = 2.
int device_index(Kind kind) {
  const Kind first = is_printer(kind) ? Kind::printer_1 : Kind::serial_port_1;
  return (static_cast<int>(kind) - static_cast<int>(first)) / 2;
}

PreparedName prepare_file_name(std::string_view name, NameOrigin origin) {
  const std::string_view kept = name.substr(0, file_name_limit);
  PreparedName prepared{{}, base::Text(kept)};
  for (char& byte : prepared.upper_case) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte & ~0x20);
  }
  // The file system would end the name at a byte 0 (a key without a code,
  // such as a character the code page lacks): the name is refused instead.
  constexpr std::string_view refused_bytes("*?\0", 3);
  // The length 3 given to refused_bytes keeps its byte 0, where a plain literal would end.
  if (prepared.upper_case.empty() || prepared.upper_case.find_first_of(refused_bytes) != base::Text::npos) {
    base::raise_failure(base::bad_file_name);
  }
  prepared.name = origin == NameOrigin::typed ? charset::file_system_name(kept) : base::Text(kept);
  return prepared;
}

std::optional<Kind> named_device_kind(std::string_view upper_case_name) {
  const std::string_view start = upper_case_name.substr(0, device_name_length);
  for (std::size_t i = 0; i < device_names.size(); ++i) {
    // "COM2:9600" matches at index 8, giving 0x10, serial_port_2.
    if (start == device_names[i]) return static_cast<Kind>(2 * i);
  }
  return std::nullopt;
}

}  // namespace files
