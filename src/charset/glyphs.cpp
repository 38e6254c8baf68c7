#include "charset/glyphs.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace charset {

namespace {

// 01h-1Fh: the glyphs the PC's display shows for the control codes.
constexpr std::array<char32_t, 32> low_glyphs = {
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// 80h-FFh: the standard code page 437 to Unicode table.
constexpr std::array<char32_t, 128> high_glyphs = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80h
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90h
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0h
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0h
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0h
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0h
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0h
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0h
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The characters of this table whose East Asian Width in Unicode is
// Ambiguous: terminals set for East Asian text draw them two cells wide.
constexpr std::array<char32_t, 112> ambiguous_width = {
    U'\u00A1', U'\u00A7', U'\u00AA', U'\u00B0', U'\u00B1', U'\u00B2', U'\u00B6', U'\u00B7',
    U'\u00BA', U'\u00BC', U'\u00BD', U'\u00BF', U'\u00C6', U'\u00DF', U'\u00E0', U'\u00E1',
    U'\u00E6', U'\u00E8', U'\u00E9', U'\u00EA', U'\u00EC', U'\u00ED', U'\u00F2', U'\u00F3',
    U'\u00F7', U'\u00F9', U'\u00FA', U'\u00FC', U'\u0393', U'\u0398', U'\u03A3', U'\u03A6',
    U'\u03A9', U'\u03B1', U'\u03B4', U'\u03B5', U'\u03C0', U'\u03C3', U'\u03C4', U'\u03C6',
    U'\u2022', U'\u207F', U'\u2190', U'\u2191', U'\u2192', U'\u2193', U'\u2194', U'\u2195',
    U'\u221A', U'\u221E', U'\u221F', U'\u2229', U'\u2248', U'\u2261', U'\u2264', U'\u2265',
    U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u251C', U'\u2524',
    U'\u252C', U'\u2534', U'\u253C', U'\u2550', U'\u2551', U'\u2552', U'\u2553', U'\u2554',
    U'\u2555', U'\u2556', U'\u2557', U'\u2558', U'\u2559', U'\u255A', U'\u255B', U'\u255C',
    U'\u255D', U'\u255E', U'\u255F', U'\u2560', U'\u2561', U'\u2562', U'\u2563', U'\u2564',
    U'\u2565', U'\u2566', U'\u2567', U'\u2568', U'\u2569', U'\u256A', U'\u256B', U'\u256C',
    U'\u2580', U'\u2584', U'\u2588', U'\u258C', U'\u2592', U'\u2593', U'\u25A0', U'\u25B2',
    U'\u25BC', U'\u25CB', U'\u2640', U'\u2642', U'\u2660', U'\u2663', U'\u2665', U'\u266A',
};

constexpr char unshowable = '?';

}  // namespace

std::string utf8_encoding(char32_t character) {
  std::string out;
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    // Every glyph lies in the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
  return out;
}

char stand_in(std::uint8_t byte) {
  switch (byte) {
    case 0xB3: case 0xBA: return '|';  // the vertical lines
    case 0xC4: case 0xCD: return '-';  // the horizontal lines
    case 0xF8: return 'o';
    case 0x07: case 0xF9: case 0xFA: return '.';
    default: break;
  }
  // The rest of the box drawing: corners, tees and crossings; the shades
  // (B0h-B2h) and the blocks (DBh-DFh) have no look-alike.
  return byte > 0xB3 && byte <= 0xDA ? '+' : '?';
}

namespace {

// A C0 control or DEL, whatever the character set: also how a stateful set
// would shift (ESC, SO, SI).
bool is_c0_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A one-byte character that an 8-bit terminal takes as a C1 control (CSI,
// OSC, ...) whatever the character set puts there. In a multibyte set such
// bytes also begin or go on characters, where they are no control.
bool is_c1_control(unsigned char byte) { return byte >= 0x80 && byte < 0xA0; }

// The bytes that show `character` in the character set iconv `to` converts
// into (the locale's), of whatever length, or '?' when the set lacks it, when
// it would be a control, or when the locale takes it as two cells (as it
// does most of these glyphs in EUC-JP, GB18030 and Big5).
std::string glyph_in_set(iconv_t to, char32_t character) {
  const std::string unshown(1, unshowable);
  std::string in = utf8_encoding(character);
  char out[16];
  char* in_next = in.data();
  std::size_t in_left = in.size();
  char* out_next = out;
  std::size_t out_left = sizeof out;
  iconv(to, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  const bool converted =
      iconv(to, &in_next, &in_left, &out_next, &out_left) != static_cast<std::size_t>(-1) &&
      in_left == 0 &&
      // A stateful set may end with a shift back: a control, refused below.
      iconv(to, nullptr, nullptr, &out_next, &out_left) != static_cast<std::size_t>(-1);
  const std::string_view bytes(out, static_cast<std::size_t>(out_next - out));
  if (!converted || bytes.empty() || bytes.size() > GlyphTable::max_glyph_bytes) return unshown;
  const auto c0 = [](char byte) { return is_c0_control(static_cast<unsigned char>(byte)); };
  if (std::any_of(bytes.begin(), bytes.end(), c0) ||
      (bytes.size() == 1 && is_c1_control(static_cast<unsigned char>(bytes.front())))) {
    return unshown;
  }
  // The terminal shows what the locale reads the bytes as, as wide as the
  // locale says (glibc's wide characters are Unicode in every locale).
  // EUC-JP converts the yen sign to 5Ch, which it reads as a backslash.
  std::mbstate_t state{};
  wchar_t read_back = 0;
  if (std::mbrtowc(&read_back, bytes.data(), bytes.size(), &state) != bytes.size() ||
      static_cast<char32_t>(read_back) != character || wcwidth(read_back) != 1) {
    return unshown;
  }
  return std::string(bytes);
}

bool names_utf8(const char* codeset) {
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

}  // namespace

char32_t cp437_glyph(std::uint8_t byte) {
  if (byte < 0x20) return low_glyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return U'\u2302';
  return high_glyphs[byte - 0x80u];
}

std::optional<std::uint8_t> cp437_byte(char32_t character) {
  // From 01h up: 00h shares its glyph, the space, with 20h.
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    if (cp437_glyph(static_cast<std::uint8_t>(byte)) == character) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

namespace {

bool character_set_left_for_later = false;

// Loads the character set that main left for later, once.
void take_character_set_now() {
  if (!character_set_left_for_later) return;
  character_set_left_for_later = false;
  std::setlocale(LC_CTYPE, "");
}

}  // namespace

void take_character_set_when_needed() { character_set_left_for_later = true; }

bool locale_uses_utf8() {
  take_character_set_now();
  return names_utf8(nl_langinfo(CODESET));
}

bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

void GlyphTable::Glyph::set(std::string_view bytes) {
  length_ = static_cast<std::uint8_t>(std::min(bytes.size(), bytes_.size()));
  std::copy_n(bytes.begin(), length_, bytes_.begin());
}

GlyphTable::GlyphTable(WhenFirstNeeded) {
  for (unsigned byte = 0x20; byte < 0x7F; ++byte) {
    const char itself = static_cast<char>(byte);
    glyphs_[byte].set(std::string_view(&itself, 1));
  }
}

GlyphTable::GlyphTable() : GlyphTable(WhenFirstNeeded{}) { fill(); }

void GlyphTable::fill() const {
  filled_ = true;
  take_character_set_now();
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = names_utf8(codeset);
  if (utf8_) {
    fill_utf8_table();
  } else {
    fill_table_for_set(codeset);
  }
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    const std::string_view glyph = glyphs_[byte].bytes();
    shown_as_itself_[byte] =
        !may_draw_wide_[byte] && glyph.size() == 1 && static_cast<std::uint8_t>(glyph.front()) == byte;
  }
}

void GlyphTable::fill_utf8_table() const {
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    const char32_t character = cp437_glyph(static_cast<std::uint8_t>(byte));
    glyphs_[byte].set(utf8_encoding(character));
    may_draw_wide_[byte] = std::binary_search(ambiguous_width.begin(), ambiguous_width.end(), character);
  }
}

void GlyphTable::fill_table_for_set(const char* codeset) const {
  // The C locale shows only 20h-7Eh; so does a set iconv cannot convert into.
  const iconv_t to = std::strcmp(codeset, "ANSI_X3.4-1968") == 0
                         ? reinterpret_cast<iconv_t>(-1)
                         : iconv_open(codeset, "UTF-8");
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (to != reinterpret_cast<iconv_t>(-1)) {
      glyphs_[byte].set(glyph_in_set(to, cp437_glyph(code)));
    } else {
      const char shown = code >= 0x20 && code < 0x7F ? static_cast<char>(code) : unshowable;
      glyphs_[byte].set(std::string_view(&shown, 1));
    }
  }
  if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
}

}  // namespace charset
