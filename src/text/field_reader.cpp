#include "text/field_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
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

// The bytes that end a run of ordinary bytes: a run goes into the field as
// it is, a stop byte is handled on its own.
using StopBytes = std::array<bool, 256>;

constexpr StopBytes stop_bytes(std::initializer_list<std::uint8_t> stops) {
  StopBytes table{};
  for (const std::uint8_t stop : stops) table[stop] = true;
  return table;
}

constexpr StopBytes quoted_stops = stop_bytes({double_quote});
constexpr StopBytes unquoted_stops = stop_bytes({comma, carriage_return, end_mark, line_feed, tab});

// The source's bytes as the field reader goes through them: the bytes the
// source holds are looked at here, and what was taken of them is consumed
// from the source when more are needed and when the field is done. Only peek
// asks the source for more, where a reading byte by byte would look at the
// next byte with none held, so the source makes the same requests.
class Cursor {
 public:
  explicit Cursor(ByteSource& source) : source_(source) {}

  [[nodiscard]] bool is_device() const { return source_.is_device(); }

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

  // Takes the bytes held from the next one on, up to a stop byte or to the
  // end of those held; empty when the next byte is a stop byte or none is
  // held.
  std::span<const std::uint8_t> take_run(const StopBytes& stops) {
    const std::size_t start = taken_;
    std::size_t end = start;  // a local, so that the scan stays in registers
    while (end < held_.size() && !stops[held_[end]]) ++end;
    taken_ = end;
    return held_.subspan(start, end - start);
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
  std::span<const std::uint8_t> held_;
  std::size_t taken_ = 0;
};

// A run of the bytes held, as the characters of a piece.
std::string_view as_chars(std::span<const std::uint8_t> run) {
  return {reinterpret_cast<const char*>(run.data()), run.size()};
}

// The pieces joined into one text, no longer than the text limit.
class WholeField final : public FieldPieces {
 public:
  void take(std::string_view bytes) override {
    if (field.size() + bytes.size() > base::text_limit) base::raise_failure(base::text_too_long);
    field.append(bytes);
  }
  base::Text field;
};

// CR is taken with the one LF that may follow it in a disk file.
void take_line_end(Cursor& cursor) {
  cursor.consume();
  if (!cursor.is_device() && cursor.next_is(line_feed)) cursor.consume();
}

void read_quoted_field(Cursor& cursor, FieldPieces& field) {
  cursor.consume();  // the opening quote
  for (;;) {
    if (const auto run = cursor.take_run(quoted_stops); !run.empty()) {
      field.take(as_chars(run));
      continue;
    }
    const auto byte = cursor.peek();
    if (!byte) return;  // the end of the data ends the field, separator and all
    if (*byte == double_quote) break;
  }
  cursor.consume();  // the closing quote
  if (cursor.is_device()) return;
  for (auto next = cursor.peek(); next && (*next == line_feed || *next == space || *next == tab);
       next = cursor.peek()) {
    cursor.consume();
  }
  if (cursor.next_is(comma)) {
    cursor.consume();
  } else if (cursor.next_is(carriage_return)) {
    take_line_end(cursor);
  }
}

void read_unquoted_field(Cursor& cursor, FieldPieces& field) {
  for (;;) {
    if (const auto run = cursor.take_run(unquoted_stops); !run.empty()) {
      field.take(as_chars(run));
      continue;
    }
    const auto byte = cursor.peek();
    if (!byte) return;
    if (!unquoted_stops[*byte]) continue;  // more bytes are held now
    switch (*byte) {
      case comma:
        cursor.consume();
        return;
      case carriage_return:
        take_line_end(cursor);
        return;
      case end_mark:
        return;
      default:  // LF and TAB, dropped
        cursor.consume();
        break;
    }
  }
}

// A field's bytes as they stand, and the count of bytes it takes with its
// separator.
struct HeldField {
  std::string_view bytes;
  std::size_t taken;
};

// A field that lies whole in bytes of a disk file, separator and all: an
// unquoted one ended by a comma, or by a CR whose next byte is there too.
// Its bytes as they stand and the count of bytes it takes, separator and
// all; none when the field goes on past the bytes or needs the other rules.
std::optional<HeldField> short_field_in(std::span<const std::uint8_t> held) {
  std::size_t start = 0;
  while (start < held.size() && held[start] == space) ++start;
  if (start == held.size() || held[start] == double_quote) return std::nullopt;
  std::size_t end = start;
  while (end < held.size() && !unquoted_stops[held[end]]) ++end;
  if (end == start || end == held.size()) return std::nullopt;
  std::size_t taken = end + 1;
  if (held[end] == carriage_return) {
    if (taken == held.size()) return std::nullopt;  // whether an LF follows is not there yet
    if (held[taken] == line_feed) ++taken;
  } else if (held[end] != comma) {
    return std::nullopt;
  }
  return HeldField{{reinterpret_cast<const char*>(held.data() + start), end - start}, taken};
}

// The same in the bytes the source holds, fetching them as the reading byte
// by byte would. Consumes nothing.
std::optional<HeldField> held_short_field(ByteSource& source) {
  if (source.is_device()) return std::nullopt;
  const auto held = source.held_bytes();
  if (held.empty()) {
    // The reading byte by byte asks once more before it finds no field (a
    // source at its end makes its request again); so does this one.
    source.held_bytes();
    base::raise_failure(base::no_data_left);
  }
  return short_field_in(held);
}

}  // namespace

void read_field(ByteSource& source, FieldPieces& pieces) {
  Cursor cursor(source);
  while (cursor.next_is(space)) cursor.consume();
  const auto first = cursor.peek();
  if (!first || *first == end_mark) base::raise_failure(base::no_data_left);
  if (*first == double_quote) {
    read_quoted_field(cursor, pieces);
  } else {
    read_unquoted_field(cursor, pieces);
  }
  cursor.finish();
}

base::Text read_field(ByteSource& source) {
  if (const auto held = held_short_field(source)) {
    base::Text field(held->bytes);
    source.consume(held->taken);
    return field;
  }
  WholeField whole;
  read_field(source, whole);
  return std::move(whole.field);
}

std::size_t append_fields_in_hand(ByteSource& source, base::Text& collected_text) {
  if (source.is_device()) return 0;
  // No field here needs a text of its own, as none of these would.
  const std::size_t in_place = base::Text().capacity();
  const auto in_hand = source.bytes_in_hand();
  std::size_t next = 0;
  std::size_t count = 0;
  while (next < in_hand.size() && in_hand[next] != end_mark) {
    const auto field = short_field_in(in_hand.subspan(next));
    if (!field || field->bytes.size() > in_place || collected_text.size() + field->bytes.size() > base::text_limit) break;
    collected_text.append(field->bytes);
    next += field->taken;
    ++count;
  }
  if (next > 0) source.consume(next);
  return count;
}

}  // namespace text
