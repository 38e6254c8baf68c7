/*
 * Parses the comma-separated options of a serial port. The text is cut into parts, which are read
 * by position as framing values until the first flag or the fifth part; from there on each part
 * must be a flag. One bad part rejects the whole text, and values not given keep their defaults.
 */
#include "files/serial_options.hpp"

#include <charconv>
#include <vector>

namespace files {

namespace {

// Empty parts are kept because position carries meaning: ",E,7" gives "", "E" and "7", so the
// speed keeps its default. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split_at_commas(std::string_view options) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto comma = options.find(',');
    parts.push_back(options.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    options.remove_prefix(comma + 1);
  }
}

// from_chars stops at the first byte that is not a digit, so the end check is what refuses "8x";
// an empty, signed or overflowing number is refused too.
bool read_unsigned(std::string_view digits, unsigned& value) {
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc{} && end == digits.data() + digits.size();
}

// The positional options; an empty one keeps its default.
bool read_framing(std::size_t index, std::string_view part, host::SerialSettings& settings) {
  if (part.empty()) return true;
  unsigned number = 0;
  switch (index) {
    case 0:
      if (!read_unsigned(part, number) || !host::standard_speed(number)) return false;
      settings.speed = number;
      return true;
    case 1:
      // Only one upper-case letter passes; open_serial_port hands over the upper-cased name, so
      // the user may type either case.
      if (part.size() != 1 || std::string_view("NEOSM").find(part.front()) == std::string_view::npos) {
        return false;
      }
      settings.parity = part.front();
      return true;
    case 2:
      if (!read_unsigned(part, number) || number < 5 || number > 8) return false;
      settings.data_bits = static_cast<int>(number);
      return true;
    // This is index 3, the stop bits, as the caller sends later parts to read_flag.
    default:
      if (!read_unsigned(part, number) || (number != 1 && number != 2)) return false;
      settings.stop_bits = static_cast<int>(number);
      return true;
  }
}

// Unlike a framing value, an empty flag is refused, so "LF," does not parse. A repeated flag just
// sets the same field again.
bool read_flag(std::string_view part, SerialOptions& options) {
  if (part == "LF") {
    options.line_feed = true;
  } else if (part == "CS") {
    options.settings.hardware_handshake = true;
  } else if (part == "RS") {
    options.settings.rts_low = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<SerialOptions> parse_serial_options(std::string_view options) {
  SerialOptions parsed;
  if (options.empty()) return parsed;
  const auto parts = split_at_commas(options);
  constexpr std::size_t framing_count = 4;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A flag may come before the framing values are complete, as in ",E,LF".
    const bool flag = i >= framing_count || parts[i] == "LF" || parts[i] == "CS" || parts[i] == "RS";
    // Once a flag has come, only flags may follow.
    if (flag ? !read_flag(parts[i], parsed) : !read_framing(i, parts[i], parsed.settings)) {
      return std::nullopt;
    }
    if (flag) {
      // The remaining parts are flags whatever their position: in "LF,E" the "E" is refused,
      // though a parity could stand there.
      for (std::size_t j = i + 1; j < parts.size(); ++j) {
        if (!read_flag(parts[j], parsed)) return std::nullopt;
      }
      return parsed;
    }
  }
  return parsed;
}

}  // namespace files
