#include "text/field_reader.hpp"

#include <array>

#include "base/failure_state.hpp"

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

// A field's bytes are gathered in a chunk of 256 and appended to the field a
// chunk at a time: a byte costs a store, not a string's growth check.
class FieldBuilder {
 public:
  void add(std::uint8_t byte) {
    if (used_ == chunk_.size()) flush();
    chunk_[used_++] = static_cast<char>(byte);
  }

  Text finish() {
    flush();
    return std::move(field_);
  }

 private:
  void flush() {
    if (field_.size() + used_ > text_limit) failure::raise_failure(failure::text_too_long);
    field_.append(chunk_.data(), used_);
    used_ = 0;
  }

  Text field_;
  std::array<char, 256> chunk_;  // only the first used_ bytes are ever read
  std::size_t used_ = 0;
};

// CR is taken with the one LF that may follow it in a disk file.
void take_line_end(ByteSource& source) {
  source.consume();
  if (!source.is_device() && next_is(source, line_feed)) source.consume();
}

Text read_quoted_field(ByteSource& source) {
  source.consume();  // the opening quote
  FieldBuilder field;
  for (;;) {
    const auto byte = source.peek();
    if (!byte) return field.finish();  // the end of the data ends the field, separator and all
    source.consume();
    if (*byte == double_quote) break;
    field.add(*byte);
  }
  if (source.is_device()) return field.finish();
  for (auto next = source.peek(); next && (*next == line_feed || *next == space || *next == tab);
       next = source.peek()) {
    source.consume();
  }
  if (next_is(source, comma)) {
    source.consume();
  } else if (next_is(source, carriage_return)) {
    take_line_end(source);
  }
  return field.finish();
}

Text read_unquoted_field(ByteSource& source) {
  FieldBuilder field;
  for (;;) {
    const auto byte = source.peek();
    if (!byte) return field.finish();
    switch (*byte) {
      case comma:
        source.consume();
        return field.finish();
      case carriage_return:
        take_line_end(source);
        return field.finish();
      case end_mark:
        return field.finish();
      case line_feed:
      case tab:
        source.consume();
        break;
      default:
        field.add(*byte);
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
