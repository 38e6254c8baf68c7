#include "text/field_reader.hpp"

#include "failure/failure_state.hpp"

namespace text {

namespace {

constexpr std::uint8_t space = ' ';
constexpr std::uint8_t tab = '\t';
constexpr std::uint8_t line_feed = '\n';
constexpr std::uint8_t carriage_return = '\r';
constexpr std::uint8_t comma = ',';
constexpr std::uint8_t double_quote = '"';

bool next_is(ByteSource& source, std::uint8_t byte) {
  const auto next = source.peek();
  return next && *next == byte;
}

void add_byte(Text& field, std::uint8_t byte) {
  if (field.size() == text_limit) failure::raise_failure(failure::text_too_long);
  field.push_back(static_cast<char>(byte));
}

// CR is taken with the one LF that may follow it in a disk file.
void take_line_end(ByteSource& source) {
  source.consume();
  if (!source.is_device() && next_is(source, line_feed)) source.consume();
}

Text read_quoted_field(ByteSource& source) {
  source.consume();  // the opening quote
  Text field;
  for (;;) {
    const auto byte = source.peek();
    if (!byte) return field;  // the end of the data ends the field, separator and all
    source.consume();
    if (*byte == double_quote) break;
    add_byte(field, *byte);
  }
  if (source.is_device()) return field;
  for (auto next = source.peek(); next && (*next == line_feed || *next == space || *next == tab);
       next = source.peek()) {
    source.consume();
  }
  if (next_is(source, comma)) {
    source.consume();
  } else if (next_is(source, carriage_return)) {
    take_line_end(source);
  }
  return field;
}

Text read_unquoted_field(ByteSource& source) {
  Text field;
  for (;;) {
    const auto byte = source.peek();
    if (!byte) return field;
    switch (*byte) {
      case comma:
        source.consume();
        return field;
      case carriage_return:
        take_line_end(source);
        return field;
      case end_mark:
        return field;
      case line_feed:
      case tab:
        source.consume();
        break;
      default:
        add_byte(field, *byte);
        source.consume();
        break;
    }
  }
}

}  // namespace

Text read_field(ByteSource& source) {
  while (next_is(source, space)) source.consume();
  const auto first = source.peek();
  if (!first || *first == end_mark) failure::raise_failure(failure::no_data_left);
  return *first == double_quote ? read_quoted_field(source) : read_unquoted_field(source);
}

}  // namespace text
