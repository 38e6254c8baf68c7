// Command-line texts turned into the bytes the keyboard would have typed:
// code page 437 in a UTF-8 locale, unchanged in any other.

#include "host/typed_form.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "character_set_left_for_later.hpp"
#include "host/file_system_names.hpp"

namespace {

struct TypedCase {
  std::string locale_text;
  std::string typed;
};

class TypedForm : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(TypedForm, InAUtf8LocaleEachCharacterIsItsCodePage437Byte) {
  const std::vector<TypedCase> cases = {
      {"plain ASCII, \"quotes\" and\ttabs\r\n", "plain ASCII, \"quotes\" and\ttabs\r\n"},
      {"caf\xC3\xA9", "caf\x82"},
      {"\xE2\x99\xA5 \xE2\x98\xBA", "\x03 \x01"},   // the heart and the smiling face
      {"\xC2\xA0", "\xFF"},                          // no-break space
      {"\xE2\x82\xAC", std::string(1, '\0')},        // the euro sign: no glyph
      {"a\xFF" "b", "a\xFF" "b"},                    // not UTF-8: the byte itself
      {"\xC3", "\xC3"},                              // cut short at the end
      {"\xE2\x99", "\xE2\x99"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::typed_form(c.locale_text), c.typed) << c.locale_text;
}

// What the file system then receives is the name given, where the code page
// has every character of it.
TEST_F(TypedForm, GivesTheFileSystemTheNameBack) {
  for (const std::string name : {"caf\xC3\xA9" ".txt", "\xC3\xBC" "ber/\xC3\xA7" "a.txt", "plain.txt"}) {
    EXPECT_EQ(host::file_system_name(host::typed_form(name)), name);
  }
}

// ASCII names and texts are the same in every locale: converting them loads
// no character set; the first that holds more does.
TEST(TypedFormOfAscii, NeedsNoCharacterSet) {
  const fixtures::CharacterSetLeftForLater start;
  EXPECT_EQ(host::file_system_name("story.txt"), "story.txt");
  EXPECT_EQ(host::typed_form("My Book"), "My Book");
  EXPECT_FALSE(start.loaded());
  EXPECT_EQ(host::file_system_name("caf\x82.txt"), "caf\xC3\xA9.txt");
  EXPECT_TRUE(start.loaded());
}

TEST(TypedFormOutsideUtf8, LeavesTheBytesAsTheyAre) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(host::typed_form("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
