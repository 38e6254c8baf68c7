// The record checker: good records with what they hold, every rule broken
// once with the line it breaks, and a reading that stops where the answer
// is known.

#include "record/record_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record/record_format.hpp"
#include "scratch_dir.hpp"

namespace {

using scratch::record;
using scratch::text_item;

// The bytes served `per_take` at a time, as a file's blocks or a device's
// bytes come; past them an endless run of `then`, when given.
struct Source {
  std::string bytes;
  std::size_t per_take = 4096;
  std::optional<char> then{};
  std::size_t taken = 0;

  std::size_t take(std::span<std::uint8_t> into) {
    std::size_t count = 0;
    for (; count < std::min(into.size(), per_take); ++count, ++taken) {
      if (taken < bytes.size()) {
        into[count] = static_cast<std::uint8_t>(bytes[taken]);
      } else if (then) {
        into[count] = static_cast<std::uint8_t>(*then);
      } else {
        break;
      }
    }
    return count;
  }
};

std::variant<record::FoundRecord, record::BrokenRule> check(Source& source) {
  return record::check_record([&source](std::span<std::uint8_t> into) { return source.take(into); });
}

const std::string no_intro = "0\r\n0\r\n";

struct GoodCase {
  std::string what;
  std::string bytes;
  std::string title;
  std::optional<std::string> intro;
  std::int16_t style;
  std::size_t text_size;
};

TEST(RecordCheck, ARecordIsToldWithWhatItHolds) {
  const std::string name(record::longest_name, 'n');
  const std::string text = " " + std::string(record::text_limit - 1, 't');
  const std::vector<GoodCase> cases = {
      {"the smallest", record(text_item("Untitled"), "0", "0", "0", text_item(" Hi")), "Untitled", {}, 0, 3},
      {"an intro, lyrical", record(text_item("T"), text_item("intro()"), "1", "1", text_item(" a")), "T", "intro()",
       1, 2},
      {"empty names and the text's space alone", record(text_item(""), text_item(""), "1", "0", text_item(" ")), "",
       "", 0, 1},
      {"the longest", record(text_item(name), text_item(name), "1", "0", text_item(text)), name, name, 0,
       record::text_limit},
      // A name ends at the first quote and CR LF, line 5 at the quote before
      // the file's last CR LF: what lies between is the text's.
      {"quotes, CR, LF and 1Ah inside the texts",
       record(text_item("a\"b\"\r\x1a"), text_item("\"\n\""), "1", "0", text_item(" \"\r\n\"\r\n\x1a\"")),
       "a\"b\"\r\x1a", "\"\n\"", 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t per_take : {std::size_t{1}, std::size_t{128}, std::size_t{65536}}) {
      Source source{c.bytes, per_take};
      const auto verdict = check(source);
      const auto* found = std::get_if<record::FoundRecord>(&verdict);
      ASSERT_NE(found, nullptr) << "line " << std::get<record::BrokenRule>(verdict).line << ": "
                                << std::get<record::BrokenRule>(verdict).rule;
      EXPECT_EQ(found->title, c.title);
      EXPECT_EQ(found->intro_program_name, c.intro);
      EXPECT_EQ(found->style, c.style);
      EXPECT_EQ(found->text_size, c.text_size);
      EXPECT_EQ(source.taken, c.bytes.size());
    }
  }
}

struct BrokenCase {
  std::string bytes;
  int line;
  std::string rule;
};

// The case's bytes in a failure's message: the line ends and the end mark
// spelled out, a long one cut.
std::string shown(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes.substr(0, 80)) {
    switch (byte) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\x1a': text += "\\x1a"; break;
      default: text += byte;
    }
  }
  return bytes.size() > 80 ? text + "..." : text;
}

TEST(RecordCheck, TheFirstRuleBrokenIsToldWithItsLine) {
  const std::string title = text_item("T") + "\r\n";
  const std::string to_line_5 = title + no_intro + "0\r\n";
  const std::string long_name = text_item(std::string(record::longest_name + 1, 'n')) + "\r\n";
  const std::vector<BrokenCase> cases = {
      {"", 1, "the file ends before it"},
      {"\x1a\"T\"\r\n", 1, "1Ah outside a text item"},
      {"T\r\n" + no_intro, 1, "not a text item: no double quote begins it"},
      {"\"T\r\n0\r\n", 1, "the file ends before its closing quote and CR LF"},
      {"\"T\"\n0\n0\n0\n\" x\"\n", 1, "the file ends before its closing quote and CR LF"},
      {long_name + no_intro, 1, "no closing quote and CR LF within 259 bytes"},
      {title, 2, "the file ends before it"},
      {title + "\x1a\r\n", 2, "1Ah outside a text item"},
      {title + "2\r\n", 2, "neither a text item nor the number 0"},
      {title + "\"i", 2, "the file ends before its closing quote and CR LF"},
      {title + long_name, 2, "no closing quote and CR LF within 259 bytes"},
      {title + "\"i\"\r\n0\r\n", 3, "not the number 1 that follows an intro program's name"},
      {title + "0\r\n1\r\n", 3, "not the number 0 that follows the 0 of no intro"},
      {title + "0\r\n00\r\n", 3, "not the number 0 that follows the 0 of no intro"},
      {title + "0\r\n0\x1a\r\n", 3, "1Ah outside a text item"},
      {title + "0\r\n0", 3, "the file ends before its CR LF"},
      {title + no_intro, 4, "the file ends before it"},
      {title + no_intro + "2\r\n", 4, "neither the number 0 (book) nor 1 (lyrical)"},
      {title + no_intro + "0\n", 4, "not ended by CR LF"},
      {title + no_intro + "1\r", 4, "the file ends before its CR LF"},
      {to_line_5, 5, "the file ends before it"},
      {to_line_5 + "\x1a\" x\"\r\n", 5, "1Ah outside a text item"},
      {to_line_5 + " x\r\n", 5, "not a text item: no double quote begins it"},
      {to_line_5 + "\"", 5, "the file ends before its closing quote and CR LF"},
      {to_line_5 + "\"x\"\r\n", 5, "the text does not begin with a space"},
      {to_line_5 + "\"\"\r\n", 5, "the text does not begin with a space"},
      {to_line_5 + text_item(" " + std::string(record::text_limit, 't')) + "\r\n", 5,
       "the text runs past 32750 bytes"},
      {to_line_5 + "\" x\"", 5, "the file ends before its closing quote and CR LF"},
      {to_line_5 + "\" x\r\n", 5, "no closing quote before the file's last CR LF"},
      {to_line_5 + "\" x\"\r\n\r\n", 5, "no closing quote before the file's last CR LF"},
      {to_line_5 + "\" x\"\r\n\n", 5, "bytes after the file's last CR LF"},
      // A DOS editor's end mark after the last line.
      {to_line_5 + "\" x\"\r\n\x1a", 5, "1Ah outside a text item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.bytes));
    Source source{c.bytes};
    const auto verdict = check(source);
    const auto* broken = std::get_if<record::BrokenRule>(&verdict);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->line, c.line);
    EXPECT_EQ(broken->rule, c.rule);
  }
}

// From a device, a byte asked for may be long in coming: the reading asks
// for none past the one that breaks a rule, however many a take could give.
TEST(RecordCheck, TheReadingStopsWhereTheAnswerIsKnown) {
  struct Case {
    std::string bytes;
    std::size_t taken;
  };
  const std::string title = text_item("T") + "\r\n";
  const std::vector<Case> cases = {
      {"x", 1},
      {title + "0\r\n1", title.size() + 4},
      {title + "0\r\n0\r\n2", title.size() + 7},
      {title + "0\r\n0\r\n0\r\n\"x", title.size() + 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.bytes));
    for (const std::size_t per_take : {std::size_t{1}, std::size_t{65536}}) {
      Source source{c.bytes, per_take, 'x'};
      check(source);
      EXPECT_EQ(source.taken, c.taken);
    }
  }
}

// Endless data, as /dev/zero gives: a name is looked for in its longest line,
// the last line read one byte past its longest.
TEST(RecordCheck, EndlessDataTakeNoMoreThanTheLongestRecordAndOneByte) {
  const std::string to_line_5 = text_item("T") + "\r\n" + no_intro + "0\r\n";
  struct Case {
    std::string bytes;
    char then;
    int line;
    std::size_t taken;
  };
  const std::vector<Case> cases = {
      {"\"", 'x', 1, record::longest_name_line - 2},
      {to_line_5 + "\" ", ' ', 5, to_line_5.size() + record::longest_text_line + 1},
      {to_line_5 + "\" ", '\0', 5, to_line_5.size() + record::longest_text_line + 1},
  };
  for (const auto& c : cases) {
    for (const std::size_t per_take : {std::size_t{1}, std::size_t{32768}}) {
      Source source{c.bytes, per_take, c.then};
      const auto verdict = check(source);
      ASSERT_TRUE(std::holds_alternative<record::BrokenRule>(verdict));
      EXPECT_EQ(std::get<record::BrokenRule>(verdict).line, c.line);
      EXPECT_EQ(source.taken, c.taken);
      EXPECT_LE(source.taken, record::longest_record + 1);
    }
  }
}

}  // namespace
