#include "host/typed_form.hpp"

#include <cwchar>

#include "host/glyphs.hpp"

namespace host {

std::string typed_form(std::string_view locale_text) {
  // ASCII is the same in every locale: the character set is not loaded for it.
  if (all_ascii(locale_text) || !locale_uses_utf8()) return std::string(locale_text);
  std::string typed;
  typed.reserve(locale_text.size());
  std::mbstate_t state{};
  for (std::size_t at = 0; at < locale_text.size();) {
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, locale_text.data() + at, locale_text.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      // Not a character, or one cut short at the end: the byte itself.
      typed += locale_text[at++];
      state = std::mbstate_t{};
      continue;
    }
    if (length <= 1) {
      typed += locale_text[at++];  // ASCII, control bytes and the byte 0 included, as typed
      continue;
    }
    typed += static_cast<char>(cp437_byte(static_cast<char32_t>(character)).value_or(0));
    at += length;
  }
  return typed;
}

}  // namespace host
