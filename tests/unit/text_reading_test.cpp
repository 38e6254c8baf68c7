/*
 * Checks, one line and expected answer at a time, how console::read_text_answer cuts a typed line
 * down to its text.
 */
#include "console/text_reading.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
  std::string line;
  std::string answer;
};

class TextAnswer : public testing::TestWithParam<TextCase> {};

TEST_P(TextAnswer, KeepsWhatTheReadingSays) {
  EXPECT_EQ(console::read_text_answer(GetParam().line), GetParam().answer) << "'" << GetParam().line << "'";
}

// Leading blanks go but trailing ones stay; a comma ends the text unless it opened with a quote.
// The explicit length 3 keeps the bytes from the NUL on, which a plain literal would lose.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextAnswer,
    testing::Values(TextCase{"", ""}, TextCase{"   ", ""}, TextCase{"\t\n ", ""},
                    TextCase{"  abc  ", "abc  "}, TextCase{"a,b", "a"}, TextCase{"\"a,b\"", "a,b"},
                    TextCase{"\"abc", "abc"}, TextCase{"\"abc\" def", "abc"}, TextCase{"ab\"c", "ab\"c"},
                    TextCase{"\" \"", " "}, TextCase{"\"\"", ""}, TextCase{",rest", ""},
                    TextCase{"\t x\t", "x\t"}, TextCase{std::string("a\0b", 3), std::string("a\0b", 3)},
                    TextCase{"\x01\x7f\xff", "\x01\x7f\xff"}));

}  // namespace
