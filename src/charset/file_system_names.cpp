#include "charset/file_system_names.hpp"

#include <cstdint>

#include "charset/glyphs.hpp"

namespace charset {

std::string file_system_name(std::string_view typed) {
  // ASCII is the same in every locale: the character set is not loaded for it.
  if (all_ascii(typed) || !locale_uses_utf8()) return std::string(typed);
  std::string name;
  name.reserve(typed.size());
  for (const char byte : typed) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x80) {
      name += byte;
    } else {
      name += utf8_encoding(cp437_glyph(code));
    }
  }
  return name;
}

}  // namespace charset
