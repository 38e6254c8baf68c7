#include "charset/shell_quoting.hpp"

#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "charset/glyphs.hpp"

namespace charset {

namespace {

bool control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The C1 controls, as bytes or as characters.
bool c1_control(unsigned code) { return code >= 0x80 && code < 0xA0; }

// The length of the character that `rest` starts with when it may be shown
// as it is, printable and valid in the locale; 0 when its first byte needs
// an escape.
std::size_t shown_length(std::string_view rest, std::mbstate_t& state) {
  const auto first = static_cast<unsigned char>(rest.front());
  // ASCII is itself in every character set: no locale is needed for it.
  if (first < 0x80) return control_byte(first) ? 0 : 1;
  // An 8-bit terminal takes a byte 80h-9Fh as a C1 control (9Bh as CSI)
  // even where a single-byte set calls it a letter, as KOI8-R does.
  if (MB_CUR_MAX == 1 && c1_control(first)) return 0;
  wchar_t character = 0;
  const std::size_t length = std::mbrtowc(&character, rest.data(), rest.size(), &state);
  // (size_t)-1 is an invalid sequence, (size_t)-2 one cut short by the end.
  if (length > rest.size() || c1_control(static_cast<unsigned>(character)) ||
      !std::iswprint(static_cast<std::wint_t>(character))) {
    state = std::mbstate_t{};
    return 0;
  }
  return length;
}

void append_escape(std::string& quoted, unsigned char byte) {
  switch (byte) {
    case '\a': quoted += "\\a"; return;
    case '\b': quoted += "\\b"; return;
    case '\t': quoted += "\\t"; return;
    case '\n': quoted += "\\n"; return;
    case '\v': quoted += "\\v"; return;
    case '\f': quoted += "\\f"; return;
    case '\r': quoted += "\\r"; return;
    default:
      // Always three digits, so that a digit after it is not read as its own.
      quoted += '\\';
      quoted += static_cast<char>('0' + (byte >> 6));
      quoted += static_cast<char>('0' + ((byte >> 3) & 7));
      quoted += static_cast<char>('0' + (byte & 7));
  }
}

std::string escaped(std::string_view bytes) {
  std::string quoted = "$'";
  std::mbstate_t state{};
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = shown_length(bytes.substr(at), state);
    if (length == 0) {
      append_escape(quoted, static_cast<unsigned char>(bytes[at]));
      ++at;
      continue;
    }
    if (length == 1 && (bytes[at] == '\'' || bytes[at] == '\\')) quoted += '\\';
    quoted += bytes.substr(at, length);
    at += length;
  }
  return quoted + "'";
}

std::string single_quoted(std::string_view bytes) {
  std::string quoted = "'";
  for (const char byte : bytes) {
    if (byte == '\'') {
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  return quoted + "'";
}

// Inside double quotes a shell expands $ and `, takes \ as an escape, ends
// at " and (bash, typing) expands history at !.
bool expands_in_double_quotes(char byte) { return std::string_view("$`\\\"!").find(byte) != std::string_view::npos; }

}  // namespace

std::string quoted_for_diagnostic(std::string_view bytes) {
  // mbrtowc needs the locale's character set, which ASCII never asks for.
  if (!all_ascii(bytes)) locale_uses_utf8();  // loads it when main left it for later
  bool single_quote = false;
  bool expanding = false;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = shown_length(bytes.substr(at), state);
    if (length == 0) return escaped(bytes);
    if (length == 1) {
      single_quote = single_quote || bytes[at] == '\'';
      expanding = expanding || expands_in_double_quotes(bytes[at]);
    }
    at += length;
  }
  if (single_quote && !expanding) return "\"" + std::string(bytes) + "\"";
  return single_quoted(bytes);
}

}  // namespace charset
