#include "record/record_check.hpp"

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "record/record_format.hpp"

namespace record {

namespace {

constexpr auto carriage_return = static_cast<std::uint8_t>(line_end[0]);
constexpr auto line_feed = static_cast<std::uint8_t>(line_end[1]);
constexpr auto quote_byte = static_cast<std::uint8_t>(quote);
// The collected text begins with its space.
constexpr std::uint8_t leading_space = ' ';

// The rules, in the words of a check's line.
namespace rules {
constexpr std::string_view file_ends_before_it = "the file ends before it";
constexpr std::string_view file_ends_in_text_item = "the file ends before its closing quote and CR LF";
constexpr std::string_view file_ends_in_number = "the file ends before its CR LF";
constexpr std::string_view end_mark_outside_text = "1Ah outside a text item";
constexpr std::string_view not_a_text_item = "not a text item: no double quote begins it";
constexpr std::string_view name_runs_on = "no closing quote and CR LF within 259 bytes";
constexpr std::string_view neither_name_nor_no_intro = "neither a text item nor the number 0";
constexpr std::string_view not_intro_choice = "not the number 1 that follows an intro program's name";
constexpr std::string_view not_no_intro = "not the number 0 that follows the 0 of no intro";
constexpr std::string_view not_a_style = "neither the number 0 (book) nor 1 (lyrical)";
constexpr std::string_view number_not_ended = "not ended by CR LF";
constexpr std::string_view no_leading_space = "the text does not begin with a space";
constexpr std::string_view text_runs_on = "the text runs past 32750 bytes";
constexpr std::string_view no_closing_quote = "no closing quote before the file's last CR LF";
constexpr std::string_view bytes_after_record = "bytes after the file's last CR LF";
static_assert(longest_name_line == 259 && text_limit == 32750, "the rules' words name these numbers");
}  // namespace rules

// The file's bytes from its start, taken as the rules ask for them, up to
// the longest record and one byte.
class TakenBytes {
 public:
  explicit TakenBytes(const TakeBytes& take) : take_(take), bytes_(longest_record + 1) {}

  // The byte at the position, taking none past it; none past the end of
  // the data.
  std::optional<std::uint8_t> at(std::size_t position) {
    while (position >= taken_) {
      if (!take_more(position + 1)) return std::nullopt;
    }
    return bytes_[position];
  }

  // Takes bytes up to the limit or the end of the data; how many there are.
  std::size_t take_up_to(std::size_t limit) {
    while (taken_ < limit) {
      if (!take_more(limit)) break;
    }
    return taken_;
  }

  [[nodiscard]] std::string_view text(std::size_t from, std::size_t to) const {
    return {reinterpret_cast<const char*>(bytes_.data()) + from, to - from};
  }

 private:
  // No limit lies past the longest record and one byte.
  bool take_more(std::size_t limit) {
    if (ended_) return false;
    const std::size_t taken = take_(std::span(bytes_).subspan(taken_, limit - taken_));
    ended_ = taken == 0;
    taken_ += taken;
    return !ended_;
  }

  const TakeBytes& take_;
  std::vector<std::uint8_t> bytes_;  // only the first taken_ are ever looked at
  std::size_t taken_ = 0;
  bool ended_ = false;
};

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The record's lines read one after another, each from where the one before
// it ended.
class RecordReading {
 public:
  explicit RecordReading(const TakeBytes& take) : bytes_(take) {}

  // The lines in the writer's order: line 2's first byte tells which
  // layout it is, an intro program's name and 1, or 0 and 0.
  std::variant<FoundRecord, BrokenRule> check() {
    FoundRecord found;
    std::array<Item, line_count> items = items_of({});
    for (std::size_t index = 0; index < line_count; ++index) {
      line_ = static_cast<int>(index) + 1;
      if (index == 1 && bytes_.at(start_) == quote_byte) items = items_of({.intro_program_name = ""});
      if (!read_item(items[index], found)) return broken_;
    }
    return found;
  }

 private:
  bool read_item(const Item& item, FoundRecord& found) {
    std::string_view name;
    switch (item.role) {
      case LineRole::title:
        if (!name_line(name)) return false;
        found.title = name;
        return true;
      case LineRole::intro_program_name:
        if (!name_line(name)) return false;
        found.intro_program_name = base::Text(name);
        return true;
      case LineRole::first_no_intro:
        return number_line({item.number}, rules::neither_name_nor_no_intro).has_value();
      case LineRole::intro_choice:
        return number_line({item.number}, rules::not_intro_choice).has_value();
      case LineRole::second_no_intro:
        return number_line({item.number}, rules::not_no_intro).has_value();
      case LineRole::style: {
        const auto style = number_line({book_style, lyrical_style}, rules::not_a_style);
        if (style) found.style = *style;
        return style.has_value();
      }
      case LineRole::text:
        break;
    }
    return text_line(found.text_size);
  }

  bool broken(std::string_view rule) {
    broken_ = {line_, rule};
    return false;
  }
  std::optional<std::int16_t> broken_number(std::string_view rule) {
    broken(rule);
    return std::nullopt;
  }

  // The opening quote of a text item.
  bool text_item_begins() {
    const auto first = bytes_.at(start_);
    if (!first) return broken(rules::file_ends_before_it);
    if (*first == base::end_mark) return broken(rules::end_mark_outside_text);
    if (*first != quote_byte) return broken(rules::not_a_text_item);
    return true;
  }

  // Lines 1 and 2 end at the first quote and CR LF within the longest line
  // a name makes.
  bool name_line(std::string_view& name) {
    if (!text_item_begins()) return false;
    for (std::size_t at = start_ + 1; at + line_end.size() < start_ + longest_name_line; ++at) {
      const auto byte = bytes_.at(at);
      if (!byte) return broken(rules::file_ends_in_text_item);
      if (*byte == quote_byte && bytes_.at(at + 1) == carriage_return && bytes_.at(at + 2) == line_feed) {
        name = bytes_.text(start_ + 1, at);
        start_ = at + 1 + line_end.size();
        return true;
      }
    }
    return broken(rules::name_runs_on);
  }

  // A number line is one of the values' items and CR LF, compared byte by
  // byte: the first byte that none of them has there breaks it. The value
  // found; none when the line breaks a rule.
  std::optional<std::int16_t> number_line(std::initializer_list<std::int16_t> values, std::string_view not_one) {
    struct Form {
      std::int16_t value;
      std::string bytes;
      std::size_t digits;
    };
    std::vector<Form> forms;
    for (const std::int16_t each : values) {
      const NumberItem item(each);
      forms.push_back({each, std::string(item.digits()) + std::string(line_end), item.digits().size()});
    }
    for (std::size_t at = 0;; ++at) {
      const auto byte = bytes_.at(start_ + at);
      if (!byte) return broken_number(at == 0 ? rules::file_ends_before_it : rules::file_ends_in_number);
      const std::size_t digits = forms.front().digits;
      std::erase_if(forms, [&](const Form& form) {
        return at >= form.bytes.size() || static_cast<std::uint8_t>(form.bytes[at]) != *byte;
      });
      if (forms.empty()) {
        if (*byte == base::end_mark) return broken_number(rules::end_mark_outside_text);
        return broken_number(at < digits || is_digit(*byte) ? not_one : rules::number_not_ended);
      }
      if (at + 1 == forms.front().bytes.size()) {
        start_ += at + 1;
        return forms.front().value;
      }
    }
  }

  // Line 5 runs to the quote before the file's last CR LF, so the file is
  // read to its end, or to one byte past the longest line 5.
  bool text_line(std::size_t& text_size) {
    if (!text_item_begins()) return false;
    const auto first = bytes_.at(start_ + 1);
    if (!first) return broken(rules::file_ends_in_text_item);
    if (*first != leading_space) return broken(rules::no_leading_space);
    const std::size_t end = bytes_.take_up_to(start_ + longest_text_line + 1);
    if (end > start_ + longest_text_line) return broken(rules::text_runs_on);

    const std::string_view rest = bytes_.text(start_ + 2, end);
    const std::size_t last_line_end = rest.rfind(line_end);
    if (last_line_end == std::string_view::npos) return broken(rules::file_ends_in_text_item);
    const std::string_view after = rest.substr(last_line_end + line_end.size());
    if (after.find(static_cast<char>(base::end_mark)) != std::string_view::npos) {
      return broken(rules::end_mark_outside_text);
    }
    if (!after.empty()) return broken(rules::bytes_after_record);
    // The text's space stands before the line end at the least.
    const std::string_view before = bytes_.text(start_, start_ + 2 + last_line_end);
    if (before.back() != quote) return broken(rules::no_closing_quote);
    text_size = before.size() - 2;
    return true;
  }

  TakenBytes bytes_;
  std::size_t start_ = 0;  // where the line being read starts
  int line_ = 0;
  BrokenRule broken_;
};

}  // namespace

std::variant<FoundRecord, BrokenRule> check_record(const TakeBytes& take) { return RecordReading(take).check(); }

}  // namespace record
