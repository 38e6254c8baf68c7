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

// A field's bytes are gathered in a chunk of 256 and handed on a chunk at a
// time: a byte costs a store, not a string's growth check.
class FieldBuilder {
 public:
  explicit FieldBuilder(FieldPieces& pieces) : pieces_(pieces) {}

  void add(std::uint8_t byte) {
    if (used_ == chunk_.size()) flush();
    chunk_[used_++] = static_cast<char>(byte);
  }

  void finish() { flush(); }

 private:
  void flush() {
    pieces_.take(std::string_view(chunk_.data(), used_));
    used_ = 0;
  }

  FieldPieces& pieces_;
  std::array<char, 256> chunk_;  // only the first used_ bytes are ever read
  std::size_t used_ = 0;
};

// The pieces joined into one text, no longer than the text limit.
class WholeField final : public FieldPieces {
 public:
  void take(std::string_view bytes) override {
    if (field.size() + bytes.size() > text_limit) failure::raise_failure(failure::text_too_long);
    field.append(bytes);
  }
  Text field;
};

// CR is taken with the one LF that may follow it in a disk file.
void take_line_end(ByteSource& source) {
  source.consume();
  if (!source.is_device() && next_is(source, line_feed)) source.consume();
}

void read_quoted_field(ByteSource& source, FieldBuilder& field) {
  source.consume();  // the opening quote
  for (;;) {
    const auto byte = source.peek();
    if (!byte) return;  // the end of the data ends the field, separator and all
    source.consume();
    if (*byte == double_quote) break;
    field.add(*byte);
  }
  if (source.is_device()) return;
  for (auto next = source.peek(); next && (*next == line_feed || *next == space || *next == tab);
       next = source.peek()) {
    source.consume();
  }
  if (next_is(source, comma)) {
    source.consume();
  } else if (next_is(source, carriage_return)) {
    take_line_end(source);
  }
}

void read_unquoted_field(ByteSource& source, FieldBuilder& field) {
  for (;;) {
    const auto byte = source.peek();
    if (!byte) return;
    switch (*byte) {
      case comma:
        source.consume();
        return;
      case carriage_return:
        take_line_end(source);
        return;
      case end_mark:
        return;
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

void read_field(ByteSource& source, FieldPieces& pieces) {
  while (next_is(source, space)) source.consume();
  const auto first = source.peek();
  if (!first || *first == end_mark) failure::raise_failure(failure::no_data_left);
  FieldBuilder field(pieces);
  if (*first == double_quote) {
    read_quoted_field(source, field);
  } else {
    read_unquoted_field(source, field);
  }
  field.finish();
}

Text read_field(ByteSource& source) {
  WholeField whole;
  read_field(source, whole);
  return std::move(whole.field);
}

}  // namespace text
