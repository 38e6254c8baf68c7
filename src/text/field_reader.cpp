#include "text/field_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "base/failure_state.hpp"

namespace text {

namespace {

constexpr std::uint8_t space = ' ';
constexpr std::uint8_t tab = '\t';
constexpr std::uint8_t line_feed = '\n';
constexpr std::uint8_t carriage_return = '\r';
constexpr std::uint8_t comma = ',';
constexpr std::uint8_t double_quote = '"';

// The bytes that end a run of an unquoted field's bytes: a run goes into the
// field as it is, a stop byte is handled on its own.
constexpr bool ends_unquoted_run(std::uint8_t byte) {
  return byte == comma || byte == carriage_return || byte == line_feed || byte == tab || byte == end_mark;
}

// Sixteen bytes compared at once, in the vector registers where the machine
// has them.
using Chunk = std::uint8_t __attribute__((vector_size(16)));

// Where the run from `from` on ends: at the first stop byte, or where the
// bytes end.
std::size_t unquoted_run_end(std::span<const std::uint8_t> bytes, std::size_t from) {
  std::size_t at = from;
  for (; at + sizeof(Chunk) <= bytes.size(); at += sizeof(Chunk)) {
    Chunk chunk;
    std::memcpy(&chunk, bytes.data() + at, sizeof chunk);
    const auto stops = (chunk == comma) | (chunk == carriage_return) | (chunk == line_feed) | (chunk == tab) |
                       (chunk == end_mark);
    std::uint64_t halves[2];
    std::memcpy(halves, &stops, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  while (at < bytes.size() && !ends_unquoted_run(bytes[at])) ++at;
  return at;
}

std::size_t quoted_run_end(std::span<const std::uint8_t> bytes, std::size_t from) {
  const void* quote = std::memchr(bytes.data() + from, double_quote, bytes.size() - from);
  return quote == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const std::uint8_t*>(quote) - bytes.data());
}

// The source's bytes as the field reader goes through them: the bytes the
// source holds are looked at here, and what was taken of them is consumed
// from the source when more are needed and when the reading is done. Only
// peek asks the source for more, where a reading byte by byte would look at
// the next byte with none held, so the source makes the same requests.
class Cursor {
 public:
  explicit Cursor(ByteSource& source) : source_(source), device_(source.is_device()) {}

  [[nodiscard]] bool is_device() const { return device_; }

  std::optional<std::uint8_t> peek() {
    if (taken_ == held_.size()) take_more();
    if (held_.empty()) return std::nullopt;
    return held_[taken_];
  }
  bool next_is(std::uint8_t byte) {
    const auto next = peek();
    return next && *next == byte;
  }
  void consume() { ++taken_; }

  // Takes the bytes held from the next one on up to where the scan ends the
  // run; empty when the next byte ends it or none is held.
  template <auto run_end>
  std::string_view take_run() {
    const std::size_t start = taken_;
    taken_ = run_end(held_, start);
    return {reinterpret_cast<const char*>(held_.data()) + start, taken_ - start};
  }

  // True when a field starts in the bytes held: from a disk file, the
  // end-of-data test there looks at a byte held, with no request.
  [[nodiscard]] bool field_follows_in_hand() const {
    return !device_ && taken_ < held_.size() && held_[taken_] != end_mark;
  }

  // The source consumes what was taken.
  void finish() {
    if (taken_ > 0) source_.consume(taken_);
    taken_ = 0;
    held_ = {};
  }

 private:
  void take_more() {
    finish();
    held_ = source_.held_bytes();
  }

  ByteSource& source_;
  bool device_;
  std::span<const std::uint8_t> held_;
  std::size_t taken_ = 0;
};

// CR is taken with the one LF that may follow it in a disk file.
void take_line_end(Cursor& cursor) {
  cursor.consume();
  if (!cursor.is_device() && cursor.next_is(line_feed)) cursor.consume();
}

// Each read gives the field its bytes and says whether it had any.
bool read_quoted_field(Cursor& cursor, FieldSink& field) {
  cursor.consume();  // the opening quote
  bool took = false;
  for (;;) {
    if (const auto run = cursor.take_run<quoted_run_end>(); !run.empty()) {
      field.take(run);
      took = true;
    }
    const auto byte = cursor.peek();
    if (!byte) return took;  // the end of the data ends the field, separator and all
    if (*byte == double_quote) break;
  }
  cursor.consume();  // the closing quote
  if (cursor.is_device()) return took;
  for (auto next = cursor.peek(); next && (*next == line_feed || *next == space || *next == tab);
       next = cursor.peek()) {
    cursor.consume();
  }
  if (cursor.next_is(comma)) {
    cursor.consume();
  } else if (cursor.next_is(carriage_return)) {
    take_line_end(cursor);
  }
  return took;
}

bool read_unquoted_field(Cursor& cursor, FieldSink& field) {
  bool took = false;
  for (;;) {
    if (const auto run = cursor.take_run<unquoted_run_end>(); !run.empty()) {
      field.take(run);
      took = true;
    }
    const auto byte = cursor.peek();
    if (!byte) return took;
    switch (*byte) {
      case comma:
        cursor.consume();
        return took;
      case carriage_return:
        take_line_end(cursor);
        return took;
      case end_mark:
        return took;
      case line_feed:
      case tab:  // dropped
        cursor.consume();
        break;
      default:  // more bytes are held now, and the run goes on
        break;
    }
  }
}

void read_one_field(Cursor& cursor, FieldSink& fields, bool tell_empty) {
  while (cursor.next_is(space)) cursor.consume();
  const auto first = cursor.peek();
  if (!first || *first == end_mark) base::raise_failure(base::no_data_left);
  const bool took = *first == double_quote ? read_quoted_field(cursor, fields) : read_unquoted_field(cursor, fields);
  if (took || tell_empty) fields.end_field();
}

}  // namespace

void read_field(ByteSource& source, FieldSink& fields) {
  const bool tell_empty = fields.takes_empty_fields();
  Cursor cursor(source);
  do {
    read_one_field(cursor, fields, tell_empty);
  } while (cursor.field_follows_in_hand());
  cursor.finish();
}

}  // namespace text
