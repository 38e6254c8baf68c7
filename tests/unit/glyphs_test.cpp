#include "charset/glyphs.hpp"

#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "character_set_left_for_later.hpp"
#include "ctype_locale.hpp"
#include "keys/key_decoder.hpp"
#include "test_locales.hpp"

namespace {

using fixtures::CtypeLocale;

struct GlyphCase {
  std::uint8_t byte;
  char32_t glyph;
};

TEST(Cp437Glyph, ShowsTheClassicGlyphs) {
  const std::vector<GlyphCase> cases = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
      {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'},
      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charset::cp437_glyph(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

// The high half against the C library's own code page 437 converter, which
// catches a slip anywhere in those 128 entries.
TEST(Cp437Glyph, HighHalfMatchesTheCLibrary) {
  const iconv_t from_cp437 = iconv_open("UTF-32LE", "IBM437");
  if (from_cp437 == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* in_next = &in;
    std::size_t in_left = 1;
    char* out_next = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(from_cp437, &in_next, &in_left, &out_next, &out_left),
              static_cast<std::size_t>(-1));
    const auto expected = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16);
    EXPECT_EQ(charset::cp437_glyph(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
  iconv_close(from_cp437);
}

TEST(Cp437Byte, ReversesEveryGlyph) {
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(charset::cp437_byte(charset::cp437_glyph(code)), code) << "byte " << byte;
  }
  EXPECT_EQ(charset::cp437_byte(U' '), 0x20);
}

TEST(Cp437Byte, HasNoByteForOtherCharacters) {
  for (const char32_t character : {U'\0', U'\x7f', U'\u0080', U'\u009B', U'\u20AC', U'\u00C0',
                                   U'\U0001F600'}) {
    EXPECT_EQ(charset::cp437_byte(character), std::nullopt) << "U+" << std::hex << int(character);
  }
}

// No C0 control or DEL, and no one-byte glyph that is a C1 control (in a
// multibyte set, UTF-8 included, 80h-9Fh are also bytes of characters).
void expect_no_control_characters(const charset::GlyphTable& table) {
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    const std::string_view glyph = table.glyph(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(glyph.empty()) << "byte " << byte;
    for (const char c : glyph) {
      const auto shown = static_cast<unsigned char>(c);
      EXPECT_TRUE(shown >= 0x20 && shown != 0x7F) << "byte " << byte;
    }
    const auto first = static_cast<unsigned char>(glyph.front());
    EXPECT_TRUE(glyph.size() > 1 || first < 0x80 || first >= 0xA0) << "byte " << byte;
  }
}

// The renderer sends these bytes as they are, a run at a time: in every table
// they are the printable ASCII bytes, and only they.
void expect_printable_ascii_sent_as_itself(const charset::GlyphTable& table) {
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    EXPECT_EQ(table.shown_as_itself(static_cast<std::uint8_t>(byte)), byte >= 0x20 && byte < 0x7F)
        << "byte " << byte;
  }
}

// Every glyph the screen shows, typed back on the same terminal, gives its
// byte again (00h excepted: its glyph is the space of 20h).
TEST(GlyphTable, Utf8TableTypesBackAsItsBytes) {
  const CtypeLocale locale("C.UTF-8");
  if (!locale.found()) GTEST_SKIP() << "no C.UTF-8 locale";
  const charset::GlyphTable table;
  ASSERT_TRUE(table.utf8());
  EXPECT_EQ(table.glyph(0x00), " ");
  EXPECT_EQ(table.glyph(0x82), "\xc3\xa9");
  EXPECT_EQ(table.glyph(0x01), "\xe2\x98\xba");
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    keys::KeyDecoder decoder(true);
    for (const char c : table.glyph(static_cast<std::uint8_t>(byte))) {
      decoder.push(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(decoder.next_key(), byte == 0 ? 0x20 : byte) << "byte " << byte;
    EXPECT_EQ(decoder.next_key(), std::nullopt) << "byte " << byte;
  }
  expect_no_control_characters(table);
  expect_printable_ascii_sent_as_itself(table);
}

TEST(GlyphTable, CLocaleShowsOnlyPrintableAscii) {
  const CtypeLocale locale("C");
  const charset::GlyphTable table;
  EXPECT_FALSE(table.utf8());
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    const std::string expected(1, byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
    EXPECT_EQ(table.glyph(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
  expect_printable_ascii_sent_as_itself(table);
}

struct ShownCase {
  std::uint8_t byte;
  const char* shown;
};

// A glyph that a single-byte set places among 80h-9Fh would be a C1 control
// on an 8-bit terminal (9Bh is CSI): it shows as '?' like a glyph the set
// lacks.
void expect_glyphs_in_set(const char* locale_name, const char* codeset,
                          const std::vector<ShownCase>& cases) {
  const test_locales::ScopedLocpath locpath(locale_name);
  const CtypeLocale locale(locale_name);
  ASSERT_TRUE(locale.found()) << locale_name << " was not made for the tests";
  ASSERT_STREQ(nl_langinfo(CODESET), codeset);

  const charset::GlyphTable table;
  EXPECT_FALSE(table.utf8());
  for (const ShownCase& c : cases) {
    EXPECT_EQ(table.glyph(c.byte), std::string_view(c.shown)) << "byte " << int{c.byte};
  }
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    EXPECT_FALSE(table.may_draw_wide(static_cast<std::uint8_t>(byte))) << "byte " << byte;
  }
  expect_no_control_characters(table);
  expect_printable_ascii_sent_as_itself(table);
}

TEST(GlyphTable, Latin1ShowsTheGlyphsItHas) {
  expect_glyphs_in_set(
      "en_US.ISO-8859-1", "ISO-8859-1",
      {{0x00, " "},    {0x01, "?"},    {0x14, "\xb6"}, {0x15, "\xa7"}, {0x1B, "?"},
       {0x41, "A"},    {0x7F, "?"},    {0x82, "\xe9"}, {0x9C, "\xa3"}, {0x9E, "?"},
       {0xB0, "?"},    {0xE0, "?"},    {0xE1, "\xdf"}, {0xE6, "\xb5"}, {0xF8, "\xb0"},
       {0xFD, "\xb2"}, {0xFF, "\xa0"}});
}

// KOI8-R puts box drawing, blocks and signs at 80h-9Fh: F5h (the bottom of
// the integral) is 9Bh there, so F5h 32h 4Ah would erase the screen.
TEST(GlyphTable, Koi8rShowsNoGlyphThatIsAnEightBitControl) {
  expect_glyphs_in_set(
      "ru_RU.KOI8-R", "KOI8-R",
      {{0xF5, "?"}, {0xC4, "?"}, {0xB0, "?"}, {0xDB, "?"}, {0xF8, "?"}, {0xFF, "?"},
       {0xF6, "?"}, {0xCD, "\xa0"}, {0xBA, "\xa1"}, {0xC9, "\xa5"}, {0x32, "2"},
       {0x4A, "J"}, {0xE3, "?"}});
}

// A multibyte set shows a glyph as its character, of whatever length, where
// the locale takes that character as one cell, and as '?' where it takes two
// (most of them: the symbols, lines, Greek and signs); the C1 bytes that
// begin GB18030's four-byte characters are no control there.
TEST(GlyphTable, MultibyteSetsShowTheGlyphsThatTakeOneCell) {
  struct SetCase {
    const char* locale;
    const char* codeset;
    std::vector<ShownCase> cases;
  };
  const std::vector<SetCase> sets = {
      {"zh_CN.GB18030", "GB18030",
       {{0x01, "\x81\x37\xa8\x32"}, {0x10, "\x81\x37\x9c\x38"}, {0x7F, "\x81\x36\xe7\x37"},
        {0x80, "\x81\x30\x87\x35"}, {0x9B, "\x81\x30\x84\x34"}, {0xA4, "\x81\x30\x8a\x39"},
        {0xB0, "\x81\x37\x99\x34"}, {0xE6, "\x81\x30\x85\x38"}, {0xFF, "\x81\x30\x84\x32"},
        {0x0B, "?"}, {0x0D, "?"}, {0x14, "?"}, {0x15, "?"}, {0x18, "?"}, {0xAB, "?"}, {0xB3, "?"},
        {0xC4, "?"}, {0xE0, "?"}, {0xE3, "?"}, {0xF1, "?"}, {0xF6, "?"}, {0xF8, "?"}, {0xFB, "?"},
        {0xFE, "?"}}},
      // The yen sign converts to 5Ch, a backslash in EUC-JP; the Latin
      // letters are three bytes and two cells.
      {"ja_JP.EUC-JP", "EUC-JP",
       {{0x00, " "}, {0x9D, "?"}, {0x80, "?"}, {0xA0, "?"}, {0x0B, "?"}, {0x14, "?"},
        {0xC4, "?"}, {0xE0, "?"}, {0xF8, "?"}, {0xFE, "?"}}},
      {"zh_TW.BIG5", "BIG5",
       {{0x00, " "}, {0x0B, "?"}, {0x15, "?"}, {0x18, "?"}, {0xB3, "?"}, {0xC4, "?"},
        {0xE3, "?"}, {0xF1, "?"}, {0xFB, "?"}}},
  };
  for (const SetCase& set : sets) {
    SCOPED_TRACE(set.locale);
    expect_glyphs_in_set(set.locale, set.codeset, set.cases);
  }
}

// Every glyph of East Asian Ambiguous width is marked, and no other: the
// renderer places the next cell absolutely after each marked one.
TEST(GlyphTable, Utf8MarksTheGlyphsThatMayBeDrawnWide) {
  const CtypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.found());
  const charset::GlyphTable table;
  for (const std::uint8_t wide : std::vector<std::uint8_t>{0x03, 0x07, 0x18, 0x1B, 0x82, 0xB3, 0xC4, 0xDB, 0xE0, 0xEF, 0xF8}) {
    EXPECT_TRUE(table.may_draw_wide(wide)) << "byte " << int{wide};
  }
  for (const std::uint8_t narrow : std::vector<std::uint8_t>{0x00, 0x01, 0x10, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0x9F, 0xB0, 0xFF}) {
    EXPECT_FALSE(table.may_draw_wide(narrow)) << "byte " << int{narrow};
  }
  int marked = 0;
  for (unsigned byte = 0; byte <= 0xFF; ++byte) marked += table.may_draw_wide(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(marked, 112);
}

// The table the program draws with is filled when first needed, for the same
// locale, and then holds what a table made at once holds.
TEST(GlyphTable, LeftForLaterItHoldsWhatATableMadeAtOnceHolds) {
  for (const char* name : {"C", "C.UTF-8", "en_US.ISO-8859-1", "ru_RU.KOI8-R", "zh_CN.GB18030"}) {
    const test_locales::ScopedLocpath locpath(name);
    const CtypeLocale locale(name);
    ASSERT_TRUE(locale.found()) << name;
    const charset::GlyphTable at_once;
    const charset::GlyphTable later(charset::GlyphTable::WhenFirstNeeded{});
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
      const auto code = static_cast<std::uint8_t>(byte);
      EXPECT_EQ(later.glyph(code), at_once.glyph(code)) << name << " byte " << byte;
      EXPECT_EQ(later.may_draw_wide(code), at_once.may_draw_wide(code)) << name << " byte " << byte;
      EXPECT_EQ(later.shown_as_itself(code), at_once.shown_as_itself(code)) << name << " byte " << byte;
    }
    EXPECT_EQ(later.utf8(), at_once.utf8()) << name;
  }
}

// Left for later, the user's character set is loaded by the first glyph
// outside printable ASCII, not before.
TEST(GlyphTable, PrintableAsciiShowsWithoutLoadingTheCharacterSet) {
  const fixtures::CharacterSetLeftForLater start;
  const charset::GlyphTable table(charset::GlyphTable::WhenFirstNeeded{});
  for (unsigned byte = 0x20; byte < 0x7F; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(table.glyph(code), std::string(1, static_cast<char>(byte)));
    EXPECT_TRUE(table.shown_as_itself(code));
    EXPECT_FALSE(table.may_draw_wide(code));
  }
  EXPECT_FALSE(start.loaded());
  EXPECT_EQ(table.glyph(0x82), "\xc3\xa9");
  EXPECT_TRUE(start.loaded());
}

}  // namespace
