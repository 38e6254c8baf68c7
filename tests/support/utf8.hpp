#pragma once

// UTF-8 for the tests' own use: what a terminal is sent or shows, and what a
// user types. Needs nothing but the standard library.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The first character of UTF-8 bytes and the bytes it takes. A length of 0:
// the bytes end inside it. None: they are not UTF-8 there (a stray or
// missing continuation byte, an overlong form, a surrogate, a code past
// U+10FFFF).
struct Character {
  char32_t code = 0;
  std::size_t length = 0;
};

inline std::optional<Character> first_character(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes.front());
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return std::nullopt;
  std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return Character{};
    const auto next = static_cast<std::uint8_t>(bytes[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3Fu);
  }
  constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Character{static_cast<char32_t>(code), length};
}

// The characters of well-formed UTF-8; throws std::invalid_argument on
// anything else.
inline std::u32string decode(std::string_view text) {
  std::u32string characters;
  while (!text.empty()) {
    const auto character = first_character(text);
    if (!character || character->length == 0) throw std::invalid_argument("malformed UTF-8");
    characters.push_back(character->code);
    text.remove_prefix(character->length);
  }
  return characters;
}

}  // namespace utf8
