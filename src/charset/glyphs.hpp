#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_glyphs.hpp"

namespace charset {

// The Unicode character of each code page 437 glyph, as a UTF-8 terminal
// shows it: 00h is a space, 01h-1Fh and 7Fh the classic symbols, FFh U+00A0.
char32_t cp437_glyph(std::uint8_t byte);

// The code page 437 byte whose glyph is this character, if any (the reverse
// of cp437_glyph; U+0020 gives 20h, not 00h).
std::optional<std::uint8_t> cp437_byte(char32_t character);

// What a terminal that draws ambiguous glyphs two cells wide is sent for the
// byte in their place: one cell, an ASCII look-alike where one is plain (the
// box-drawing lines as - and |, their corners and crossings as +, the degree
// sign as o, the bullets and the middle dot as .), '?' otherwise.
char stand_in(std::uint8_t byte);

// The UTF-8 form of a character of the Basic Multilingual Plane.
std::string utf8_encoding(char32_t character);

// The program takes only the character set from the user's locale
// (LC_CTYPE), and only once it needs it: loading it is a tenth of the
// start-up, and printable ASCII looks the same in every set. main calls this
// in place of setlocale; the character set is then loaded the first time a
// glyph outside printable ASCII is shown, a byte that may begin a UTF-8
// character is typed, or a name is converted. Without the call (the tests)
// the locale in force is used as it is.
void take_character_set_when_needed();

// True when the character set of the locale in force (LC_CTYPE) is UTF-8.
bool locale_uses_utf8();

// True when every byte is below 80h: such a text is the same in every
// character set, so nothing needs loading to convert it.
bool all_ascii(std::string_view text);

// What the terminal is sent to show each byte, for the character set of the
// locale in force when it is made (LC_CTYPE): UTF-8 uses cp437_glyph; another
// set uses its character for the glyph, of whatever byte length, where iconv
// finds one that the locale reads back as that glyph one cell wide (wcwidth),
// and '?' otherwise; the C locale shows 20h-7Eh as themselves and every other
// byte as '?'. No entry holds a control character, 8-bit ones (a one-byte
// character 80h-9Fh) included. Printable ASCII (20h-7Eh) shows as itself in
// every table.
class GlyphTable final : public base::ByteGlyphs {
 public:
  // The longest glyph: three bytes of UTF-8, four of GB18030.
  static constexpr std::size_t max_glyph_bytes = 4;

  GlyphTable();  // for the locale in force now
  // The table the program draws with: filled for the run's character set the
  // first time a byte outside printable ASCII is asked for.
  struct WhenFirstNeeded {};
  explicit GlyphTable(WhenFirstNeeded);

  [[nodiscard]] std::string_view glyph(std::uint8_t byte) const override {
    if (!printable_ascii(byte)) fill_once();
    return glyphs_[byte].bytes();
  }
  // True where the glyph is one that terminals draw one or two cells wide
  // (Unicode's East Asian Ambiguous width); only a UTF-8 table has such.
  [[nodiscard]] bool may_draw_wide(std::uint8_t byte) const {
    if (printable_ascii(byte)) return false;
    fill_once();
    return may_draw_wide_[byte];
  }
  // True where the glyph is the byte itself, one cell wide: such bytes are
  // sent as they are, a run at a time.
  [[nodiscard]] bool shown_as_itself(std::uint8_t byte) const {
    if (printable_ascii(byte)) return true;
    fill_once();
    return shown_as_itself_[byte];
  }
  [[nodiscard]] bool utf8() const {
    fill_once();
    return utf8_;
  }

 private:
  // A glyph's bytes, kept in place: one in a single-byte set, up to
  // max_glyph_bytes in a multibyte one.
  class Glyph {
   public:
    void set(std::string_view bytes);
    [[nodiscard]] std::string_view bytes() const { return {bytes_.data(), length_}; }

   private:
    std::array<char, max_glyph_bytes> bytes_{};
    std::uint8_t length_ = 0;
  };

  static bool printable_ascii(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }
  // Checked where the renderer asks, byte by byte; the filling is done once.
  void fill_once() const {
    if (!filled_) fill();
  }
  void fill() const;
  void fill_utf8_table() const;
  void fill_table_for_set(const char* codeset) const;

  // Filled at most once, on first use: a cache of what the locale gives.
  mutable std::array<Glyph, 256> glyphs_{};
  mutable std::array<bool, 256> may_draw_wide_{};
  mutable std::array<bool, 256> shown_as_itself_{};
  mutable bool utf8_ = false;
  mutable bool filled_ = false;
};

}  // namespace charset
