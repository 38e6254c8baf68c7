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
  };
  for (const auto& c : cases) {
    const test_locales::ScopedLocpath locpath(c.locale);
    const fixtures::CtypeLocale locale(c.locale);
    ASSERT_TRUE(locale.found()) << c.locale;
    EXPECT_EQ(charset::quoted_for_diagnostic(c.bytes), c.quoted) << c.locale << ": " << c.bytes;
  }
}

// The result never holds a control byte, whatever the bytes; in the C locale
// it is ASCII.
TEST(QuotedForDiagnostic, NoByteOfTheTextReachesTheTerminalAsAControl) {
  for (const char* name : {"C", "C.UTF-8"}) {
    const fixtures::CtypeLocale locale(name);
    for (unsigned first = 0; first <= 0xFF; ++first) {
      for (const unsigned second : {0x00u, 0x0Au, 0x41u, 0x80u, 0xBFu, 0xFFu}) {
        const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
        const std::string quoted = charset::quoted_for_diagnostic(bytes);
        for (const char byte : quoted) {
          const auto code = static_cast<unsigned char>(byte);
          EXPECT_FALSE(code < 0x20 || code == 0x7F) << name << ": " << first << " " << second;
          if (std::string_view(name) == "C") {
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
