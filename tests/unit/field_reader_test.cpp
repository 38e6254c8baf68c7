// The field rules, over bytes held in memory: the fields that a text file's
// bytes give when read until the data end, the failure that ends the reading
// if one does, and where the reading asks the source for more bytes.

#include "text/field_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/failure_state.hpp"
#include "charset/ascii_text.hpp"
#include "fake_console.hpp"
#include "field_cases.hpp"
#include "file_fixtures.hpp"
#include "text/text_reader.hpp"

namespace {

using fixtures::raised_by;

// The bytes of a text file, or of a device. A disk file's data end at the end
// mark too; a device's end only where its bytes end. A disk file's bytes are
// held a block at a time, as the text reader holds them, so that fields and
// separators cross the blocks' ends everywhere; a device holds one byte.
class MemorySource final : public text::ByteSource {
 public:
  MemorySource(std::string bytes, bool device, std::size_t block_size)
      : bytes_(std::move(bytes)), device_(device), block_size_(device ? 1 : block_size) {}

  std::span<const std::uint8_t> held_bytes() override {
    const std::size_t block_end = std::min(bytes_.size(), (next_ / block_size_ + 1) * block_size_);
    if (fetches.empty() || next_ >= fetched_end_) {
      fetches.push_back(next_);
      fetched_end_ = block_end;
    }
    held_ = block_end - next_;
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()) + next_, held_};
  }
  void consume(std::size_t count) override {
    EXPECT_LE(count, held_) << "consumed past the bytes held";
    next_ = std::min(next_ + count, bytes_.size());
    held_ = 0;
  }
  bool data_ended() override {
    const auto next = peek();
    return !next || (!device_ && *next == text::end_mark);
  }
  [[nodiscard]] bool is_device() const override { return device_; }

  // Where a look found none of the fetched bytes left, so that a file's
  // reader would read (again, at the end of the data).
  std::vector<std::size_t> fetches;

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  std::size_t held_ = 0;  // what the last look showed
  std::size_t fetched_end_ = 0;
  bool device_;
  std::size_t block_size_;
};

// A field of each end told, its pieces joined; the longest piece kept.
class FieldList final : public text::FieldSink {
 public:
  explicit FieldList(bool empty_fields = true) : empty_fields_(empty_fields) {}
  void take(std::string_view bytes) override {
    field_ += bytes;
    longest_piece = std::max(longest_piece, bytes.size());
  }
  // Told before the field's bytes, once: the field is marked as joined.
  void take_joining_space() override {
    EXPECT_EQ(field_, "") << "joined after its bytes, or twice";
    field_ = joined;
  }
  void end_field() override {
    fields.push_back(field_);
    field_.clear();
  }
  [[nodiscard]] bool takes_empty_fields() const override { return empty_fields_; }

  static constexpr char joined = '+';
  std::vector<std::string> fields;
  std::size_t longest_piece = 0;

 private:
  bool empty_fields_;
  std::string field_;
};

struct Reading {
  std::vector<std::string> fields;
  unsigned failure = 0;
  std::vector<std::size_t> fetches;
  friend bool operator==(const Reading&, const Reading&) = default;
};

// Reads as the main sequence does until the data end or a failure stops the
// reading: the end test, then the field and those in hand after it.
Reading read_all(const std::string& bytes, bool device, std::size_t block_size, bool empty_fields = true,
                 const text::FieldReading& reading_rules = {}) {
  fakes::FakeConsole c;
  files::Files files;
  MemorySource source(bytes, device, block_size);
  FieldList list(empty_fields);
  Reading reading;
  reading.failure = raised_by(c, files, [&] {
    while (!text::data_ended(source, reading_rules.rule)) text::read_field(source, list, reading_rules);
  }).number;
  reading.fields = list.fields;
  reading.fetches = source.fetches;
  return reading;
}

// The rules read a byte at a time, each byte looked at through the source:
// where it fetches, a reading byte by byte would have to read.
class ByteByByte {
 public:
  explicit ByteByByte(text::ByteSource& source) : source_(source) {}

  std::string field() {
    while (next_is(' ')) source_.consume(1);
    const auto first = source_.peek();
    if (!first || *first == text::end_mark) base::raise_failure(base::no_data_left);
    return *first == '"' ? quoted() : unquoted();
  }

 private:
  bool next_is(char byte) {
    const auto next = source_.peek();
    return next && *next == static_cast<std::uint8_t>(byte);
  }
  void line_end() {
    source_.consume(1);
    if (!source_.is_device() && next_is('\n')) source_.consume(1);
  }
  std::string quoted() {
    std::string field;
    source_.consume(1);
    for (auto byte = source_.peek(); byte; byte = source_.peek()) {
      source_.consume(1);
      if (*byte == '"') {
        if (source_.is_device()) return field;
        for (auto next = source_.peek(); next && (*next == '\n' || *next == ' ' || *next == '\t');
             next = source_.peek()) {
          source_.consume(1);
        }
        if (next_is(',')) {
          source_.consume(1);
        } else if (next_is('\r')) {
          line_end();
        }
        return field;
      }
      field += static_cast<char>(*byte);
    }
    return field;
  }
  std::string unquoted() {
    std::string field;
    for (auto byte = source_.peek(); byte; byte = source_.peek()) {
      if (*byte == ',') {
        source_.consume(1);
        break;
      }
      if (*byte == '\r') {
        line_end();
        break;
      }
      if (*byte == text::end_mark) break;
      if (*byte != '\n' && *byte != '\t') field += static_cast<char>(*byte);
      source_.consume(1);
    }
    return field;
  }

  text::ByteSource& source_;
};

Reading read_byte_by_byte(const std::string& bytes, bool device, std::size_t block_size) {
  fakes::FakeConsole c;
  files::Files files;
  MemorySource source(bytes, device, block_size);
  Reading reading;
  ByteByByte reader(source);
  reading.failure = raised_by(c, files, [&] {
    while (!source.data_ended()) reading.fields.push_back(reader.field());
  }).number;
  reading.fetches = source.fetches;
  return reading;
}

using field_cases::device;
using field_cases::disk;
using field_cases::FieldCase;

class Fields : public testing::TestWithParam<FieldCase> {};

// Read with the bytes held in blocks of the text reader's size and of smaller
// ones, down to a byte at a time, so that fields and separators cross the
// blocks' ends everywhere: the same fields, and the source asked for bytes
// where a reading byte by byte asks, the fields in hand read on included.
TEST_P(Fields, AreReadByTheFieldRulesWithTheFetchesOfAReadingByteByByte) {
  const FieldCase& c = GetParam();
  for (const std::size_t block_size : {1U, 2U, 3U, 5U, 64U, 128U}) {
    SCOPED_TRACE("held in blocks of " + std::to_string(block_size));
    const Reading reading = read_all(c.bytes, c.source == device, block_size);
    EXPECT_EQ(reading.fields, c.fields);
    EXPECT_EQ(reading.failure, c.failure);
    EXPECT_EQ(reading, read_byte_by_byte(c.bytes, c.source == device, block_size));
  }
}

// A sink to which empty fields are nothing is told of the others alone, with
// the same fetches.
TEST_P(Fields, EmptyFieldsCanGoUntold) {
  const FieldCase& c = GetParam();
  for (const std::size_t block_size : {1U, 2U, 3U, 5U, 64U, 128U}) {
    SCOPED_TRACE("held in blocks of " + std::to_string(block_size));
    Reading expected = read_byte_by_byte(c.bytes, c.source == device, block_size);
    std::erase(expected.fields, "");
    EXPECT_EQ(read_all(c.bytes, c.source == device, block_size, false), expected);
  }
}

using F = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Disk, Fields, testing::ValuesIn(field_cases::disk_cases), fixtures::ByLabel());
INSTANTIATE_TEST_SUITE_P(Device, Fields, testing::ValuesIn(field_cases::device_cases), fixtures::ByLabel());

// Same bytes, two sources: the separators differ only after a closing quote
// and after a CR.
TEST(Fields, DeviceAndDiskDifferOnlyInTheSeparators) {
  const std::string bytes = "\"a\" ,b\r\n\"c\"\r\nd,e";
  EXPECT_EQ(read_all(bytes, false, 128).fields, (F{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(read_all(bytes, true, 1).fields, (F{"a", "", "b", "\"c\"", "d", "e"}));
}

// A stop byte is found at every place in the bytes held, a run starting at
// their start or inside them: the fields and fetches of a reading byte by
// byte.
TEST(Fields, EachStopByteIsFoundWhereverItLies) {
  for (const char stop : {',', '\r', '\n', '\t', '\x1A'}) {
    for (const std::string before : {"", "ab,"}) {
      for (std::size_t length = 0; length < 150; ++length) {
        const std::string bytes = before + std::string(length, 'x') + stop + "yz,";
        for (const std::size_t block_size : {64U, 128U}) {
          EXPECT_EQ(read_all(bytes, false, block_size), read_byte_by_byte(bytes, false, block_size))
              << "byte " << static_cast<int>(stop) << " after " << before.size() + length << " bytes, in blocks of "
              << block_size;
        }
      }
    }
  }
}

// One read takes the field and those that start in the bytes held after it,
// up to where the bytes held end at a field's end or the end mark is next; a
// field that starts there is read on into the next bytes. A device's fields
// are read one at a time.
TEST(Fields, OneReadTakesTheFieldsThatStartInTheBytesHeld) {
  struct Case {
    const char* label;
    std::string bytes;
    bool device;
    std::size_t block_size;
    F fields;
  };
  for (const Case& c : std::vector<Case>{
           {"all held", "a,b\r\n\"c,d\",,e", false, 128, {"a", "b", "c,d", "", "e"}},
           {"up to a field's end where the bytes end", "ab,cd,ef", false, 3, {"ab"}},
           {"on into the next bytes, and on with those held there", "ab,cd,ef", false, 4, {"ab", "cd", "ef"}},
           {"up to the end mark", "a,b\x1A" "c", false, 128, {"a", "b"}},
           {"a device", "a,b,c", true, 1, {"a"}},
       }) {
    fakes::FakeConsole console;
    files::Files files;
    MemorySource source(c.bytes, c.device, c.block_size);
    FieldList list;
    raised_by(console, files, [&] { text::read_field(source, list); });
    EXPECT_EQ(list.fields, c.fields) << c.label;
  }
}

// A field has no limit: a text whose lines end in LF alone is one field
// however long, and it comes in pieces of at most a block each.
TEST(Fields, AFieldOfAnyLengthIsReadWholeInPieces) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "a line of a text with LF line ends\n";
  std::string joined = lines;
  std::erase(joined, '\n');
  fakes::FakeConsole console;
  files::Files files;
  MemorySource source(lines + "\r\nlast", false, text::BlockReader::buffer_size);
  FieldList list;
  EXPECT_EQ(raised_by(console, files, [&] {
    while (!source.data_ended()) text::read_field(source, list);
  }).number, 0U);
  EXPECT_EQ(list.fields, (F{joined, "last"}));
  EXPECT_GT(list.longest_piece, 0U);
  EXPECT_LE(list.longest_piece, 128U);
  EXPECT_EQ(read_all("\"" + lines + "\"", true, 1).fields, (F{lines}));
}

// ---- The prose rule ----

// The prose rule read a byte at a time: each line joined, trimmed; a line of
// blanks is nothing.
class ProseByteByByte {
 public:
  explicit ProseByteByByte(text::ByteSource& source) : source_(source) {}

  bool ended() {
    const auto next = source_.peek();
    return !next || *next == text::end_mark;
  }
  std::optional<std::string> line() {
    std::string line;
    for (auto byte = source_.peek(); byte && *byte != text::end_mark; byte = source_.peek()) {
      source_.consume(1);
      if (*byte == '\n') break;
      if (*byte == '\r') {
        const auto next = source_.peek();
        if (!source_.is_device() && next && *next == '\n') source_.consume(1);
        break;
      }
      line += *byte == '\t' ? ' ' : static_cast<char>(*byte);
    }
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    return FieldList::joined + line.substr(first, line.find_last_not_of(' ') + 1 - first);
  }

 private:
  text::ByteSource& source_;
};

Reading read_prose_byte_by_byte(const std::string& bytes, bool device, std::size_t block_size) {
  MemorySource source(bytes, device, block_size);
  ProseByteByByte reader(source);
  Reading reading;
  while (!reader.ended()) {
    if (auto line = reader.line()) reading.fields.push_back(std::move(*line));
  }
  reading.fetches = source.fetches;
  return reading;
}

class ProseLines : public testing::TestWithParam<FieldCase> {};

// Each line told is joined, and told whether or not the sink takes empty
// fields; the fetches are a reading byte by byte's, so that nothing is read
// from a device past the line end.
TEST_P(ProseLines, AreTheTrimmedLinesWithTheFetchesOfAReadingByteByByte) {
  const FieldCase& c = GetParam();
  std::vector<std::string> joined;
  for (const std::string& line : c.fields) joined.push_back(FieldList::joined + line);
  for (const bool empty_fields : {true, false}) {
    for (const std::size_t block_size : {1U, 2U, 3U, 5U, 64U, 128U}) {
      SCOPED_TRACE("held in blocks of " + std::to_string(block_size));
      const Reading reading = read_all(c.bytes, c.source == device, block_size, empty_fields, {text::FieldRule::prose});
      EXPECT_EQ(reading.fields, joined);
      EXPECT_EQ(reading.failure, 0U);
      EXPECT_EQ(reading, read_prose_byte_by_byte(c.bytes, c.source == device, block_size));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Disk, ProseLines, testing::ValuesIn(field_cases::prose_cases), fixtures::ByLabel());
INSTANTIATE_TEST_SUITE_P(Device, ProseLines, testing::ValuesIn(field_cases::prose_device_cases), fixtures::ByLabel());

// ---- Fields put in ASCII as they are gathered ----

// The rules read the bytes as they stand; a field's bytes, as gathered, are
// put in ASCII before the sink or the trimming of a line sees them.
TEST(FieldsInAscii, AreGatheredByTheRulesThenPutInAscii) {
  using text::FieldRule;
  struct Case {
    const char* label;
    FieldRule rule;
    std::string bytes;
    F fields;  // a line of prose joined, as FieldList marks it
  };
  for (const Case& c : std::vector<Case>{
           {"a typographic quote starts no quoted field", FieldRule::fields,
            "\xe2\x80\x9c" "a, b\xe2\x80\x9d\r\n", {"\"a", "b\""}},
           {"a comma cuts a character short", FieldRule::fields, "caf\xc3,\xa9", {"caf?", "?"}},
           {"a dropped LF is no part of the field", FieldRule::fields, "caf\xc3\n\xa9", {"cafe"}},
           {"a no-break space is no leading space", FieldRule::fields, "\xc2\xa0" "a", {" a"}},
           {"a field of a byte-order mark", FieldRule::fields, "\xef\xbb\xbf,b", {"", "b"}},
           {"no-break spaces trimmed", FieldRule::prose, "\xc2\xa0 caf\xc3\xa9 \xc2\xa0\r\n", {"+cafe"}},
           {"a line of what has no byte in ASCII", FieldRule::prose, "\xef\xbb\xbf\xc2\xa0\nb", {"+b"}},
           {"a TAB cuts a character short", FieldRule::prose, "\xc3\tA", {"+? A"}},
           {"a line end cuts a character short", FieldRule::prose, "\xe2\x80\r\n\x94", {"+?", "+?"}},
       }) {
    for (const std::size_t block_size : {1U, 2U, 3U, 5U, 128U}) {
      charset::AsciiText ascii;
      EXPECT_EQ(read_all(c.bytes, false, block_size, true, {c.rule, &ascii}).fields, c.fields)
          << c.label << ", in blocks of " << block_size;
    }
  }
}

}  // namespace
