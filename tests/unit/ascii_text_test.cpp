// A text read as UTF-8 and put in ASCII: each character's form, a '?' for
// what has none and for each ill-formed sequence, counted; the same whatever
// the pieces the text comes in.

#include "charset/ascii_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "charset/unicode_decomposition.hpp"
#include "utf8.hpp"

namespace {

struct AsciiCase {
  const char* label;
  std::string utf8;
  std::string ascii;
  std::size_t question_marks = 0;
};

std::ostream& operator<<(std::ostream& out, const AsciiCase& c) { return out << c.label; }

const std::vector<AsciiCase> cases = {
    {"Ascii", "Hello, world\r\n\t\x01\x7f", "Hello, world\r\n\t\x01\x7f"},
    {"LettersWithMarks", "\xc3\xa9\xc3\xbc\xc3\x85\xc3\xa7\xc5\x88\xe1\xba\xbf\xc7\x96", "euAcneu"},
    {"DecomposedMarksGo", "e\xcc\x81u\xcc\x88\xcc\x84", "eu"},
    {"LettersSpeltOut", "\xc3\x9f\xc3\xa6\xc3\x86\xc5\x93\xc5\x92\xc3\xb8\xc3\x98\xc5\x82\xc4\x91\xc3\xbe",
     "ssaeAEoeOEoOldth"},
    {"Quotes", "\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9a\xe2\x80\x9c\xe2\x80\x9d\xe2\x80\x9e\xc2\xab\xc2\xbb\xe2\x80\xb9",
     "'''\"\"\"\"\"'"},
    {"Dashes", "\xe2\x80\x90\xe2\x80\x91\xe2\x80\x93\xe2\x80\x94\xe2\x80\x95\xe2\x88\x92", "------"},
    {"Ellipsis", "\xe2\x80\xa6", "..."},
    {"OtherSpaces", "\xc2\xa0\xe2\x80\x83\xe2\x80\xaf\xe3\x80\x80", "    "},
    {"CompatibilityForms", "\xef\xac\x81 \xc2\xbd \xe2\x84\xa2 \xc2\xb2", "fi 1/2 TM 2"},
    {"ByteOrderMarkFirstAndInside", "\xef\xbb\xbf" "a\xef\xbb\xbf" "b", "ab"},
    {"InvisibleCharactersGo", "a\xc2\xad" "b\xe2\x80\x8b" "c\xe2\x80\x8d", "abc"},
    {"NoAsciiForm", "\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0 \xe4\xb8\xad \xf0\x9f\x98\x80 \xea\xb0\x80", "????? ? ? ?",
     8},
    {"StrayContinuationBytes", "a\x80\xbf" "b", "a??b", 2},
    {"BytesThatStartNothing", "\xc0\xc1\xf5\xff", "????", 4},
    {"OverlongForms", "\xc0\xaf\xe0\x80\xaf", "?????", 5},
    {"Surrogate", "\xed\xa0\x80", "???", 3},
    {"PastU10FFFF", "\xf4\x90\x80\x80", "????", 4},
    {"CutShortByAnAsciiByte", "\xe2\x80" "A\xc3" " ", "?A? ", 2},
    {"CutShortByAStart", "\xe2\xc3\xa9", "?e", 1},
    {"CutShortByTheEnd", "ok\xf0\x9f\x98", "ok?", 1},
};

class Ascii : public testing::TestWithParam<AsciiCase> {};

TEST_P(Ascii, IsEachCharactersFormOrOneQuestionMark) {
  const AsciiCase& c = GetParam();
  charset::AsciiText ascii;
  EXPECT_EQ(ascii.whole(c.utf8), c.ascii);
  EXPECT_EQ(ascii.question_marks(), c.question_marks);
}

// Cut in two anywhere, and a byte at a time, as a reader's blocks cut it:
// a character is held across the cut.
TEST_P(Ascii, IsTheSameInPiecesCutAnywhere) {
  const AsciiCase& c = GetParam();
  for (std::size_t cut = 0; cut <= c.utf8.size(); ++cut) {
    charset::AsciiText ascii;
    std::string converted(ascii.convert(c.utf8.substr(0, cut)));
    converted += ascii.convert(c.utf8.substr(cut));
    converted += ascii.finish();
    EXPECT_EQ(converted, c.ascii) << "cut after byte " << cut;
    EXPECT_EQ(ascii.question_marks(), c.question_marks) << "cut after byte " << cut;
  }
  charset::AsciiText ascii;
  std::string converted;
  for (const char byte : c.utf8) converted += ascii.convert(std::string_view(&byte, 1));
  converted += ascii.finish();
  EXPECT_EQ(converted, c.ascii) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Characters, Ascii, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<AsciiCase>& each) { return std::string(each.param.label); });

// Long runs of ASCII with characters at every place among them, and
// ill-formed bytes, in pieces of every size up to a block's: a character
// found once is remembered, and the same each time after.
TEST(Ascii, IsTheSameForCharactersAtEveryPlaceInPiecesOfEverySize) {
  struct Part {
    std::string utf8;
    std::string ascii;
    std::size_t question_marks;
  };
  const std::vector<Part> parts = {{"\xc3\xa9", "e", 0},         {"\xe2\x80\x99", "'", 0},     {"\xe2\x80\xa6", "...", 0},
                                   {"\xf0\x9f\x98\x80", "?", 1}, {"\xc3\x9f", "ss", 0},         {"\xff", "?", 1},
                                   {"\xe2\x82", "?", 1},           {"\xef\xbb\xbf", "", 0},       {"\xc2\xbd", "1/2", 0}};
  std::string utf8;
  std::string expected;
  std::size_t question_marks = 0;
  for (std::size_t gap = 0; gap < 20; ++gap) {
    for (const Part& part : parts) {
      utf8 += part.utf8 + std::string(gap, 'x');
      expected += part.ascii + std::string(gap, 'x');
      question_marks += part.question_marks;
    }
  }
  for (const std::size_t piece : {1U, 7U, 8U, 9U, 16U, 31U, 128U}) {
    charset::AsciiText ascii;
    std::string converted;
    for (std::size_t at = 0; at < utf8.size(); at += piece) converted += ascii.convert(utf8.substr(at, piece));
    converted += ascii.finish();
    EXPECT_EQ(converted, expected) << "in pieces of " << piece;
    EXPECT_EQ(ascii.question_marks(), question_marks) << "in pieces of " << piece;
  }
}

// The program's own forms agree with Unicode's decompositions: every
// character up to the end of General Punctuation whose decomposition is
// ASCII once its marks go is put in ASCII as that, the letters of Latin-1
// that the program spells itself included. The acute accent alone, a space
// and a mark to Unicode, is an apostrophe as texts use it.
TEST(Ascii, AgreesWithUnicodesDecompositions) {
  charset::UnicodeDecomposition unicode;
  const std::function<std::optional<std::string>(char32_t)> decomposed =
      [&](char32_t character) -> std::optional<std::string> {
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    if (character == 0x00B4) return "'";
    charset::UnicodeDecomposition::Parts parts;
    const std::size_t count = unicode.decompose(character, parts);
    if (count == 0) return unicode.is_mark(character) ? std::optional<std::string>("") : std::nullopt;
    std::string ascii;
    for (std::size_t i = 0; i < count; ++i) {
      const auto part = decomposed(parts[i]);
      if (!part) return std::nullopt;
      ascii += *part;
    }
    return ascii;
  };
  std::size_t compared = 0;
  for (char32_t character = 0x80; character < 0x2070; ++character) {
    const auto expected = decomposed(character);
    if (!expected) continue;
    charset::AsciiText ascii;
    std::string utf8;
    utf8::append(utf8, character);
    EXPECT_EQ(ascii.whole(utf8), *expected) << "U+" << std::hex << static_cast<unsigned>(character);
    ++compared;
  }
  EXPECT_GT(compared, 500U) << "the library gave few decompositions";
}

// The count goes on over texts; a character the end of one text cut short is
// one '?' there, and the next text starts afresh.
TEST(Ascii, CountsEveryQuestionMarkOfEveryText) {
  charset::AsciiText ascii;
  EXPECT_EQ(ascii.whole("T\xd1\x82"), "T?");
  EXPECT_EQ(ascii.whole("\xc3"), "?");
  EXPECT_EQ(ascii.whole("\xa9"), "?");
  EXPECT_EQ(ascii.whole("caf\xc3\xa9"), "cafe");
  EXPECT_EQ(ascii.question_marks(), 3U);
}

}  // namespace
