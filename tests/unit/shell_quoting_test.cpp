#include "charset/shell_quoting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_set_left_for_later.hpp"
#include "ctype_locale.hpp"
#include "test_locales.hpp"

namespace {

struct QuotingCase {
  const char* locale;
  std::string bytes;
  std::string quoted;
};

TEST(QuotedForDiagnostic, QuotesAsAShellTakesItBack) {
  using namespace std::string_literals;
  const std::vector<QuotingCase> cases = {
      // Plain texts, in single quotes, the same in every locale.
      {"C", "story.txt", "'story.txt'"},
      {"C", "", "''"},
      {"C", "a b*c?d~e", "'a b*c?d~e'"},
      {"C", "\"$x`y`\\!\"", "'\"$x`y`\\!\"'"},
      {"C.UTF-8", "story.txt", "'story.txt'"},
      // A single quote: double quotes, unless one of $ ` \ " ! is there too.
      {"C", "it's", "\"it's\""},
      {"C", "'", "\"'\""},
      {"C", "it's $5", "'it'\\''s $5'"},
      {"C", "it's \"x\"", "'it'\\''s \"x\"'"},
      {"C", "a\\'b", "'a\\'\\''b'"},
      {"C", "!'", "'!'\\'''"},
      // Control bytes: $'...' with the named escapes, else three octal digits.
      {"C", "a\nb", "$'a\\nb'"},
      {"C", "\a\b\t\n\v\f\r", "$'\\a\\b\\t\\n\\v\\f\\r'"},
      {"C", "\x1b]0;PWNED\a.txt", "$'\\033]0;PWNED\\a.txt'"},
      {"C", "\x01" "1\x7f", "$'\\0011\\177'"},
      {"C", "a\0b"s, "$'a\\000b'"},
      {"C", "a\nError 0 at pgm-ctr: 1\nb.txt", "$'a\\nError 0 at pgm-ctr: 1\\nb.txt'"},
      // Within $'...' a quote and a backslash are escaped, the rest is as given.
      {"C", "it's\t\\ \"$x\"", "$'it\\'s\\t\\\\ \"$x\"'"},
      // Every byte from 80h is invalid in the C locale.
      {"C", "caf\xe9.txt", "$'caf\\351.txt'"},
      {"C", "\xd0\xba\xd0\xbd", "$'\\320\\272\\320\\275'"},
      {"C", "\xff", "$'\\377'"},
      // UTF-8: printable characters as they are, the rest byte by byte.
      {"C.UTF-8", "\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0.txt", "'\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0.txt'"},
      {"C.UTF-8", "\xe2\x82\xac's", "\"\xe2\x82\xac's\""},
      {"C.UTF-8", "caf\xe9.txt", "$'caf\\351.txt'"},
      {"C.UTF-8", "\xe2\x82", "$'\\342\\202'"},                 // cut short by the end
      {"C.UTF-8", "\xed\xa0\x80", "$'\\355\\240\\200'"},        // a surrogate
      {"C.UTF-8", "\xc2\x85", "$'\\302\\205'"},                 // NEL, a C1 control
      {"C.UTF-8", "a\xe2\x80\xa8z", "$'a\\342\\200\\250z'"},    // the line separator
      {"C.UTF-8", "\xe2\x82\xac\n\\", "$'\xe2\x82\xac\\n\\\\'"},
      // A single-byte set: é prints, 85h does not.
      {"en_US.ISO-8859-1", "caf\xe9", "'caf\xe9'"},
      {"en_US.ISO-8859-1", "\x85", "$'\\205'"},
      // 80h-9Fh in any single-byte set, which an 8-bit terminal takes as C1
      // controls even where the set has letters there (9Bh, CSI, is KOI8-R's
      // \u2320); the letters from A0h on print.
      {"ru_RU.KOI8-R", "\x9b[31m/x", "$'\\233[31m/x'"},
      {"ru_RU.KOI8-R", "\x80\x9f", "$'\\200\\237'"},
      {"ru_RU.KOI8-R", "\xd4\xc5\xcb\xd3\xd4\xa0\xff", "'\xd4\xc5\xcb\xd3\xd4\xa0\xff'"},
      {"ru_RU.KOI8-R", "\xd4\x9b", "$'\xd4\\233'"},
      {"en_US.ISO-8859-1", "\x9b" "2J", "$'\\2332J'"},
      // U+0080-U+009F in any set; the characters of a multibyte set print,
      // whatever their bytes.
      {"C.UTF-8", "\xc2\x9b[31m\xd1\x82", "$'\\302\\233[31m\xd1\x82'"},
      {"zh_CN.GB18030", "\x81\x30\x81\x30", "$'\\2010\\2010'"},
      {"zh_CN.GB18030", "\x81\x80", "'\x81\x80'"},
  };
  for (const auto& c : cases) {
    const test_locales::ScopedLocpath locpath(c.locale);
    const fixtures::CtypeLocale locale(c.locale);
    ASSERT_TRUE(locale.found()) << c.locale;
    EXPECT_EQ(charset::quoted_for_diagnostic(c.bytes), c.quoted) << c.locale << ": " << c.bytes;
  }
}

// The result never holds a control byte, whatever the bytes: no C0 control
// or DEL; no C1 control, as a byte 80h-9Fh of a single-byte set or as
// U+0080-U+009F in UTF-8; in the C locale it is ASCII.
TEST(QuotedForDiagnostic, NoByteOfTheTextReachesTheTerminalAsAControl) {
  for (const std::string name : {"C", "C.UTF-8", "ru_RU.KOI8-R", "en_US.ISO-8859-1"}) {
    const test_locales::ScopedLocpath locpath(name);
    const fixtures::CtypeLocale locale(name.c_str());
    ASSERT_TRUE(locale.found()) << name;
    const bool single_byte = name != "C.UTF-8";
    for (unsigned first = 0; first <= 0xFF; ++first) {
      for (const unsigned second : {0x00u, 0x0Au, 0x41u, 0x80u, 0x9Bu, 0xBFu, 0xFFu}) {
        const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
        const std::string quoted = charset::quoted_for_diagnostic(bytes);
        for (std::size_t at = 0; at < quoted.size(); ++at) {
          const auto code = static_cast<unsigned char>(quoted[at]);
          EXPECT_FALSE(code < 0x20 || code == 0x7F) << name << ": " << first << " " << second;
          if (single_byte) {
            EXPECT_FALSE(code >= 0x80 && code < 0xA0) << name << ": " << first << " " << second;
          } else if (code == 0xC2 && at + 1 < quoted.size()) {
            const auto next = static_cast<unsigned char>(quoted[at + 1]);
            EXPECT_FALSE(next >= 0x80 && next < 0xA0) << name << ": " << first << " " << second;
          }
          if (name == "C") {
            EXPECT_LT(code, 0x80) << first << " " << second;
          }
        }
      }
    }
  }
}

// At the program's start the character set is left for later: a name outside
// ASCII loads it, so a Cyrillic name is shown as it is, not escaped.
TEST(QuotedForDiagnostic, LoadsTheCharacterSetForANameOutsideAscii) {
  const fixtures::CharacterSetLeftForLater start;
  EXPECT_EQ(charset::quoted_for_diagnostic("story.txt"), "'story.txt'");
  EXPECT_FALSE(start.loaded());
  EXPECT_EQ(charset::quoted_for_diagnostic("\xd0\xba.txt"), "'\xd0\xba.txt'");
  EXPECT_TRUE(start.loaded());
}

}  // namespace
