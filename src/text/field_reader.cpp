#include "text/field_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/failure_state.hpp"
#include "base/text_conversion.hpp"

namespace text {

namespace {

constexpr std::uint8_t space = ' ';
constexpr std::uint8_t tab = '\t';
constexpr std::uint8_t line_feed = '\n';
constexpr std::uint8_t carriage_return = '\r';
constexpr std::uint8_t comma = ',';
constexpr std::uint8_t double_quote = '"';

// Sixteen bytes compared at once, in the vector registers where the machine
// has them: a stop byte's place is all ones in the mask, the others zero.
using Chunk = std::uint8_t __attribute__((vector_size(16)));
using ChunkMask = std::int8_t __attribute__((vector_size(16)));
constexpr Chunk chunk_positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The place of the first stop byte in the mask; 16 when it holds none.
unsigned first_stop(ChunkMask stops) {
  std::uint64_t halves[2];
  std::memcpy(halves, &stops, sizeof halves);
  const auto first_set = [](std::uint64_t half) {
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half);
    return static_cast<unsigned>(bit) / 8;
  };
  if (halves[0] != 0) return first_set(halves[0]);
  if (halves[1] != 0) return 8 + first_set(halves[1]);
  return sizeof(Chunk);
}

// The bytes that end a run of a field's bytes: a run goes into the field as
// it is, a stop byte is handled on its own.
template <std::uint8_t... Stops>
struct StopBytes {
  static constexpr auto table = [] {
    std::array<bool, 256> stops{};
    for (const std::uint8_t stop : {Stops...}) stops[stop] = true;
    return stops;
  }();

  static ChunkMask in_chunk(const std::uint8_t* bytes) {
    Chunk chunk;
    std::memcpy(&chunk, bytes, sizeof chunk);
    return ((chunk == Stops) | ...);
  }

  // Where the run from `at` on ends: at the first stop byte, or where the
  // bytes end. The next byte is looked at alone first, as it often ends the
  // run; the last bytes are looked at as the sixteen that end there.
  static std::size_t run_end(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::size_t size = bytes.size();
    if (at == size || table[bytes[at]]) return at;
    for (; at + sizeof(Chunk) <= size; at += sizeof(Chunk)) {
      if (const unsigned stop = first_stop(in_chunk(bytes.data() + at)); stop < sizeof(Chunk)) return at + stop;
    }
    if (at == size) return size;
    if (size >= sizeof(Chunk)) {
      const std::size_t last = size - sizeof(Chunk);
      const auto from = static_cast<std::uint8_t>(at - last);
      return last + first_stop(in_chunk(bytes.data() + last) & (chunk_positions >= from));
    }
    while (at < size && !table[bytes[at]]) ++at;
    return at;
  }
};

// An unquoted field's run ends at its separators and at the bytes it drops;
// a line of prose's at its end, at the end mark and at a TAB, which is a
// space there.
constexpr auto unquoted_run_end = StopBytes<comma, carriage_return, line_feed, tab, end_mark>::run_end;
constexpr auto prose_run_end = StopBytes<carriage_return, line_feed, tab, end_mark>::run_end;

std::size_t quoted_run_end(std::span<const std::uint8_t> bytes, std::size_t from) {
  const void* found = std::memchr(bytes.data() + from, double_quote, bytes.size() - from);
  const auto* quote = static_cast<const std::uint8_t*>(found);
  return quote == nullptr ? bytes.size() : static_cast<std::size_t>(quote - bytes.data());
}

// What peek gives when no byte is left.
constexpr int no_byte = -1;

// The source's bytes as the field reader goes through them: the bytes the
// source holds are looked at here, and what was taken of them is consumed
// from the source when more are needed and when the reading is done. Only
// peek asks the source for more, where a reading byte by byte would look at
// the next byte with none held, so the source makes the same requests.
class Cursor {
 public:
  Cursor(ByteSource& source, FieldSink& fields) : source_(source), fields_(fields), device_(source.is_device()) {}

  [[nodiscard]] bool is_device() const { return device_; }

  // The next byte, or no_byte.
  int peek() {
    if (taken_ < held_.size()) [[likely]] return held_[taken_];
    take_more();
    return held_.empty() ? no_byte : held_[0];
  }
  void consume() { ++taken_; }

  // Takes the bytes held from the next one on up to where the scan ends the
  // run, which it starts `known` bytes on: those are known to be in the run.
  template <auto run_end>
  std::string_view take_run(std::size_t known = 0) {
    const std::size_t start = taken_;
    taken_ = run_end(held_, start + known);
    return {reinterpret_cast<const char*>(held_.data()) + start, taken_ - start};
  }

  // From a disk file, passes over the line ends (CR LF) held one after
  // another: each is a field without bytes that lies whole in the bytes held.
  void pass_empty_lines() {
    if (device_) return;
    while (taken_ + 1 < held_.size() && held_[taken_] == carriage_return && held_[taken_ + 1] == line_feed) {
      taken_ += 2;
    }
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
    fields_.bytes_in_hand_read();
    finish();
    held_ = source_.held_bytes();
  }

  ByteSource& source_;
  FieldSink& fields_;
  bool device_;
  std::span<const std::uint8_t> held_;
  std::size_t taken_ = 0;
};

// CR is taken with the one LF that may follow it in a disk file. Inlined in
// both rules: a call per line end costs the fields rule a few percent.
[[gnu::always_inline]] inline void take_line_end(Cursor& cursor) {
  cursor.consume();
  if (!cursor.is_device() && cursor.peek() == line_feed) cursor.consume();
}

// A field's bytes on their way to where they go: the sink, or the line of
// prose, as they stand, or first put in another form. end() follows the
// field's last bytes.
template <typename Next>
struct AsTheyStand {
  Next& next;
  void take(std::string_view bytes) { next.take(bytes); }
  void end() {}
};

template <typename Next>
struct Converted {
  Next& next;
  base::TextConversion& conversion;
  void take(std::string_view bytes) {
    if (const std::string_view converted = conversion.convert(bytes); !converted.empty()) next.take(converted);
  }
  void end() {
    if (const std::string_view rest = conversion.finish(); !rest.empty()) next.take(rest);
  }
};

// Each read gives the field its bytes and says whether it had any.
template <typename Pieces>
bool read_quoted_field(Cursor& cursor, Pieces& field) {
  cursor.consume();  // the opening quote
  bool took = false;
  for (;;) {
    if (const auto run = cursor.take_run<quoted_run_end>(); !run.empty()) {
      field.take(run);
      took = true;
    }
    const int byte = cursor.peek();
    if (byte == no_byte) return took;  // the end of the data ends the field, separator and all
    if (byte == double_quote) break;
  }
  cursor.consume();  // the closing quote
  if (cursor.is_device()) return took;
  for (int next = cursor.peek(); next == line_feed || next == space || next == tab; next = cursor.peek()) {
    cursor.consume();
  }
  if (cursor.peek() == comma) {
    cursor.consume();
  } else if (cursor.peek() == carriage_return) {
    take_line_end(cursor);
  }
  return took;
}

// From the field's first byte on, which is held.
template <typename Pieces>
bool read_unquoted_field(Cursor& cursor, Pieces& field, int byte) {
  bool took = false;
  for (;; byte = cursor.peek()) {
    switch (byte) {
      case comma:
        cursor.consume();
        return took;
      case carriage_return:
        take_line_end(cursor);
        return took;
      case end_mark:
      case no_byte:
        return took;
      case line_feed:
      case tab:  // dropped
        cursor.consume();
        break;
      default:  // a run, as far as the bytes held go
        field.take(cursor.take_run<unquoted_run_end>(1));
        took = true;
        break;
    }
  }
}

template <typename Pieces>
void read_one_field(Cursor& cursor, FieldSink& fields, Pieces& pieces, bool tell_empty) {
  int first = cursor.peek();
  for (; first == space; first = cursor.peek()) cursor.consume();
  if (first == no_byte) cursor.peek();  // a reading byte by byte looks twice before it finds no field
  if (first == no_byte || first == end_mark) {
    fields.bytes_in_hand_read();
    base::raise_failure(base::no_data_left);
  }
  const bool took =
      first == double_quote ? read_quoted_field(cursor, pieces) : read_unquoted_field(cursor, pieces, first);
  pieces.end();
  if (took || tell_empty) fields.end_field();
}

// A line of prose as it is read: its leading blanks dropped, its blanks held
// back until more of the line follows them, so that the trailing ones never
// go in; a line with no other byte is told nothing.
class ProseLine {
 public:
  explicit ProseLine(FieldSink& fields) : fields_(fields) {}

  void take(std::string_view bytes) {
    std::size_t from = 0;
    if (!started_) {
      from = bytes.find_first_not_of(' ');
      if (from == std::string_view::npos) return;
    }
    const std::size_t last = bytes.find_last_not_of(' ');
    if (last == std::string_view::npos) {
      blanks_ += bytes.size();
      return;
    }
    if (!started_) {
      fields_.take_joining_space();
      started_ = true;
    }
    take_blanks();
    fields_.take(bytes.substr(from, last + 1 - from));
    blanks_ = bytes.size() - last - 1;
  }

  // The line has ended: it is a field when it had a byte that is no blank.
  void end() {
    if (started_) fields_.end_field();
    started_ = false;
    blanks_ = 0;
  }

 private:
  void take_blanks() {
    static constexpr std::string_view spaces = "                                                                ";
    for (; blanks_ > spaces.size(); blanks_ -= spaces.size()) fields_.take(spaces);
    if (blanks_ > 0) fields_.take(spaces.substr(0, blanks_));
  }

  FieldSink& fields_;
  bool started_ = false;
  std::size_t blanks_ = 0;
};

// A line of prose, to CR LF, a lone CR or a lone LF (from a device to the CR
// or the LF), to the end mark (left unread) or to the end of the data; a TAB
// in it is a space. Its bytes go to the line through the pieces, which end
// before the line does.
template <typename Pieces>
void read_prose_line(Cursor& cursor, Pieces& pieces, ProseLine& line) {
  int byte = cursor.peek();
  for (; byte == space || byte == tab; byte = cursor.peek()) cursor.consume();
  for (;; byte = cursor.peek()) {
    switch (byte) {
      case carriage_return:
        take_line_end(cursor);
        break;
      case line_feed:
        cursor.consume();
        break;
      case end_mark:
      case no_byte:
        break;
      case tab:
        cursor.consume();
        pieces.take(" ");
        continue;
      default:  // a run, as far as the bytes held go
        pieces.take(cursor.take_run<prose_run_end>(1));
        continue;
    }
    pieces.end();
    line.end();
    return;
  }
}

template <typename Pieces>
void read_fields(Cursor& cursor, FieldSink& fields, Pieces& pieces) {
  const bool tell_empty = fields.takes_empty_fields();
  do {
    read_one_field(cursor, fields, pieces, tell_empty);
    if (!tell_empty) cursor.pass_empty_lines();
  } while (cursor.field_follows_in_hand());
}

template <typename Pieces>
void read_prose_lines(Cursor& cursor, Pieces& pieces, ProseLine& line) {
  do {
    read_prose_line(cursor, pieces, line);
  } while (cursor.field_follows_in_hand());
}

// The fields by the reading's rule, their bytes as they stand or converted.
void read_by_rule(Cursor& cursor, FieldSink& fields, const FieldReading& reading) {
  if (reading.rule == FieldRule::prose) {
    ProseLine line(fields);
    if (reading.conversion == nullptr) {
      AsTheyStand<ProseLine> pieces{line};
      read_prose_lines(cursor, pieces, line);
    } else {
      Converted<ProseLine> pieces{line, *reading.conversion};
      read_prose_lines(cursor, pieces, line);
    }
  } else if (reading.conversion == nullptr) {
    AsTheyStand<FieldSink> pieces{fields};
    read_fields(cursor, fields, pieces);
  } else {
    Converted<FieldSink> pieces{fields, *reading.conversion};
    read_fields(cursor, fields, pieces);
  }
}

}  // namespace

bool data_ended(ByteSource& source, FieldRule rule) {
  if (source.data_ended()) return true;
  return rule == FieldRule::prose && source.is_device() && source.peek() == end_mark;
}

void read_field(ByteSource& source, FieldSink& fields, const FieldReading& reading) {
  Cursor cursor(source, fields);
  read_by_rule(cursor, fields, reading);
  fields.bytes_in_hand_read();
  cursor.finish();
}

}  // namespace text
