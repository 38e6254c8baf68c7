#pragma once

// UTF-8 for the tests' own use: what a terminal is sent or shows, and what a
// user types. Needs nothing but the standard library.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace utf8 {

// Appends the UTF-8 form of one character.
inline void append(std::string& out, char32_t character) {
  const auto code = static_cast<std::uint32_t>(character);
  const auto byte = [&](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

inline std::string encode(std::u32string_view text) {
  std::string out;
  for (const char32_t character : text) append(out, character);
  return out;
}

// The characters of well-formed UTF-8; throws std::invalid_argument on
// anything else (a stray or missing continuation byte, an overlong form, a
// surrogate, a code past U+10FFFF).
inline std::u32string decode(std::string_view text) {
  const auto malformed = [] { throw std::invalid_argument("malformed UTF-8"); };
  std::u32string characters;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) malformed();
    std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[at + k]);
      if ((next & 0xC0) != 0x80) malformed();
      code = (code << 6) | (next & 0x3Fu);
    }
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) malformed();
    characters.push_back(static_cast<char32_t>(code));
    at += length;
  }
  return characters;
}

}  // namespace utf8
