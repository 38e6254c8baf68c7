#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text.hpp"

namespace record {

// The book record's format, which the writer writes and the checker reads:
// five lines, each one item and a line end, the last line's included, and
// nothing after it. A text item is a quote, the text's bytes unchanged, a
// quote; a number item is its decimal digits, a minus sign first when
// negative.

inline constexpr char quote = '"';
inline constexpr std::string_view line_end = "\r\n";
inline constexpr std::size_t line_count = 5;

// A title and an intro program's name hold at most an answer line's bytes.
inline constexpr std::size_t longest_name = 255;
// The collected text, the last line's, holds at most this many bytes.
inline constexpr std::size_t text_limit = base::text_limit;

// A text item's line is four bytes longer than its text, a number item's
// (a 0 or a 1) three bytes long.
inline constexpr std::size_t text_line_size(std::size_t text_size) { return 1 + text_size + 1 + line_end.size(); }
inline constexpr std::size_t number_line_size = 1 + line_end.size();
inline constexpr std::size_t longest_name_line = text_line_size(longest_name);
inline constexpr std::size_t longest_text_line = text_line_size(text_limit);
inline constexpr std::size_t longest_record = 2 * longest_name_line + 2 * number_line_size + longest_text_line;

// The numbers of lines 2 to 4: line 3 is 1 after an intro program's name,
// lines 2 and 3 are 0 without an intro; line 4 is the style.
inline constexpr std::int16_t with_intro_program = 1;
inline constexpr std::int16_t no_intro = 0;
inline constexpr std::int16_t book_style = 0;     // shown in dialog boxes
inline constexpr std::int16_t lyrical_style = 1;  // scrolling

// A number item's digits.
class NumberItem {
 public:
  explicit NumberItem(std::int16_t value)
      : size_(static_cast<std::size_t>(std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr -
                                       digits_.data())) {}
  [[nodiscard]] std::string_view digits() const { return {digits_.data(), size_}; }

 private:
  std::array<char, 6> digits_{};  // "-32768" at the longest
  std::size_t size_;
};

// What one record holds.
struct Contents {
  std::string_view title{};
  std::optional<std::string_view> intro_program_name{};  // none: no intro
  std::int16_t style = book_style;
  std::string_view text{};  // the collected text, its leading space included
};

// What a line's item is, so that the writer and the checker can tell its
// lines apart.
enum class LineRole : std::uint8_t {
  title,
  intro_program_name,
  intro_choice,    // the 1 after an intro program's name
  first_no_intro,  // the two zeros without one
  second_no_intro,
  style,
  text,
};

struct Item {
  LineRole role;
  bool is_text;
  std::string_view text;  // of a text item
  std::int16_t number;    // of a number item
};

// The record's lines in their order, one item each.
inline std::array<Item, line_count> items_of(const Contents& contents) {
  const auto text = [](LineRole role, std::string_view bytes) { return Item{role, true, bytes, 0}; };
  const auto number = [](LineRole role, std::int16_t value) { return Item{role, false, {}, value}; };
  const Item title = text(LineRole::title, contents.title);
  const Item style = number(LineRole::style, contents.style);
  const Item collected = text(LineRole::text, contents.text);
  if (contents.intro_program_name) {
    return {title, text(LineRole::intro_program_name, *contents.intro_program_name),
            number(LineRole::intro_choice, with_intro_program), style, collected};
  }
  return {title, number(LineRole::first_no_intro, no_intro), number(LineRole::second_no_intro, no_intro), style,
          collected};
}

}  // namespace record
