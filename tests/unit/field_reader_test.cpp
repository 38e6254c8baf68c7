// The field rules, over bytes held in memory: the fields that a text file's
// bytes give when read until the data end, and the failure that ends the
// reading if one does.

#include "text/field_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
  std::span<const std::uint8_t> bytes_in_hand() override {
    held_ = fetched_end_ > next_ ? fetched_end_ - next_ : 0;
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()) + next_, held_};
  }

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

struct Reading {
  std::vector<std::string> fields;
  unsigned failure = 0;
  friend bool operator==(const Reading&, const Reading&) = default;
};

// Reads field after field, as the main sequence does, until the data end or
// a failure stops the reading.
Reading read_all(const std::string& bytes, bool device, std::size_t block_size) {
  fakes::FakeConsole c;
  files::Files files;
  MemorySource source(bytes, device, block_size);
  Reading reading;
  reading.failure = raised_by(c, files, [&] {
                      while (!source.data_ended()) reading.fields.push_back(text::read_field(source));
                    }).number;
  return reading;
}

// The same with the bytes held in blocks of the text reader's size and of
// smaller ones, down to a byte at a time: all must read alike.
Reading read_all(const std::string& bytes, bool device) {
  const Reading whole = read_all(bytes, device, text::BlockReader::buffer_size);
  for (const std::size_t block_size : {1U, 2U, 3U, 5U, 64U}) {
    EXPECT_EQ(read_all(bytes, device, block_size), whole) << "held in blocks of " << block_size;
  }
  return whole;
}

// The same reading with each field handed on in pieces; also records the
// longest piece.
class JoinedPieces final : public text::FieldPieces {
 public:
  void take(std::string_view bytes) override {
    field += bytes;
    longest_piece = std::max(longest_piece, bytes.size());
  }
  std::string field;
  std::size_t longest_piece = 0;
};

Reading read_all_in_pieces(const std::string& bytes, bool device, std::size_t* longest_piece = nullptr) {
  fakes::FakeConsole c;
  files::Files files;
  MemorySource source(bytes, device, text::BlockReader::buffer_size);
  Reading reading;
  reading.failure = raised_by(c, files, [&] {
                      while (!source.data_ended()) {
                        JoinedPieces pieces;
                        text::read_field(source, pieces);
                        reading.fields.push_back(pieces.field);
                        if (longest_piece) *longest_piece = std::max(*longest_piece, pieces.longest_piece);
                      }
                    }).number;
  return reading;
}

// Where the source fetched bytes while the fields were read whole or in
// pieces, and then while one more was asked for past the end.
std::vector<std::size_t> fetches_of(const std::string& bytes, bool device, std::size_t block_size,
                                    bool in_pieces) {
  fakes::FakeConsole c;
  files::Files files;
  MemorySource source(bytes, device, block_size);
  const auto read_one = [&] {
    JoinedPieces pieces;
    if (in_pieces) {
      text::read_field(source, pieces);
    } else {
      text::read_field(source);
    }
  };
  raised_by(c, files, [&] {
    while (!source.data_ended()) read_one();
  });
  raised_by(c, files, read_one);
  return source.fetches;
}

// The collected text of the fields read one by one, or with the fields in
// hand after each appended at once, and where the source fetched bytes.
struct Collected {
  std::string text;
  unsigned failure = 0;
  std::vector<std::size_t> fetches;
  friend bool operator==(const Collected&, const Collected&) = default;
};

Collected collect(const std::string& bytes, bool device, std::size_t block_size, bool fields_in_hand) {
  fakes::FakeConsole c;
  files::Files files;
  MemorySource source(bytes, device, block_size);
  Collected collected;
  collected.failure = raised_by(c, files, [&] {
                        while (!source.data_ended()) {
                          collected.text += text::read_field(source);
                          if (fields_in_hand) text::append_fields_in_hand(source, collected.text);
                        }
                      }).number;
  collected.fetches = source.fetches;
  return collected;
}

using field_cases::device;
using field_cases::disk;
using field_cases::FieldCase;

class Fields : public testing::TestWithParam<FieldCase> {};

TEST_P(Fields, AreReadByTheFieldRules) {
  const FieldCase& c = GetParam();
  const Reading reading = read_all(c.bytes, c.source == device);
  EXPECT_EQ(reading.fields, c.fields);
  EXPECT_EQ(reading.failure, c.failure);

  const Reading in_pieces = read_all_in_pieces(c.bytes, c.source == device);
  EXPECT_EQ(in_pieces.fields, c.fields) << "in pieces";
  EXPECT_EQ(in_pieces.failure, c.failure) << "in pieces";
}

// A field read whole makes the requests of one read in pieces, and the
// fields in hand appended at once give the text and the requests of the
// fields appended one by one, where the fields end inside a block and where
// they cross its end.
TEST_P(Fields, AreFetchedAlikeWholeInPiecesAndInHand) {
  const FieldCase& c = GetParam();
  for (const std::size_t block_size : {1U, 2U, 3U, 5U, 64U, 128U}) {
    EXPECT_EQ(fetches_of(c.bytes, c.source == device, block_size, false),
              fetches_of(c.bytes, c.source == device, block_size, true))
        << "held in blocks of " << block_size;
    EXPECT_EQ(collect(c.bytes, c.source == device, block_size, true),
              collect(c.bytes, c.source == device, block_size, false))
        << "in hand, held in blocks of " << block_size;
  }
}

using F = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Disk, Fields, testing::ValuesIn(field_cases::disk_cases), fixtures::ByLabel());
INSTANTIATE_TEST_SUITE_P(Device, Fields, testing::ValuesIn(field_cases::device_cases), fixtures::ByLabel());

// Same bytes, two sources: the separators differ only after a closing quote
// and after a CR.
TEST(Fields, DeviceAndDiskDifferOnlyInTheSeparators) {
  const std::string bytes = "\"a\" ,b\r\n\"c\"\r\nd,e";
  EXPECT_EQ(read_all(bytes, false).fields, (F{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(read_all(bytes, true).fields, (F{"a", "", "b", "\"c\"", "d", "e"}));
}

// In hand, a field is appended only where it needs no text of its own, goes
// within the limit and is known to end where the bytes held end; the next
// field is left to read_field.
TEST(Fields, InHandStopAtAFieldThatNeedsTheReading) {
  struct Case {
    const char* label;
    std::string collected;
    std::string bytes;
    bool device;
    std::size_t appended;
    std::string next_field;
  };
  const std::string almost_full(base::text_limit - 1, 'x');
  for (const Case& c : std::vector<Case>{
           {"up to the limit", almost_full, "a,b,c", false, 1, "b"},
           {"a field longer than a text holds in place", " ", "a,0123456789abcdef,b", false, 1, "0123456789abcdef"},
           {"a CR that ends the bytes", " ", "a,b\r", false, 1, "b"},
           {"the end mark", " ", "a,\x1A", false, 1, ""},
           {"a quoted field", " ", "a,\"b\",c", false, 1, "b"},
           {"a device", " ", "a,b,c", true, 0, "a"},
       }) {
    fakes::FakeConsole console;
    files::Files files;
    MemorySource source(c.bytes, c.device, text::BlockReader::buffer_size);
    source.held_bytes();
    std::string collected = c.collected;
    EXPECT_EQ(text::append_fields_in_hand(source, collected), c.appended) << c.label;
    EXPECT_EQ(collected.size(), c.collected.size() + c.appended) << c.label;
    std::string next;
    raised_by(console, files, [&] { next = text::read_field(source); });
    EXPECT_EQ(next, c.next_field) << c.label;
  }
}

// A field may be as long as the text limit, not a byte longer.
TEST(Fields, AFieldLongerThanTheTextLimitIs15) {
  const std::string limit(32750, 'x');
  EXPECT_EQ(read_all(limit + "\r\nb", false).fields, (F{limit, "b"}));
  EXPECT_EQ(read_all("\"" + limit + "\"", false).fields, (F{limit}));

  for (const std::string& bytes : {limit + "x", limit + "x,b", "\"" + limit + "x\"", "  " + limit + "\tx"}) {
    const Reading reading = read_all(bytes, false);
    EXPECT_TRUE(reading.fields.empty()) << bytes.size() << " bytes";
    EXPECT_EQ(reading.failure, 15U) << bytes.size() << " bytes";
  }
  // Dropped bytes do not count toward the limit.
  EXPECT_EQ(read_all(limit + "\t\n\t", false).fields, (F{limit}));
  // The field before the long one is read.
  const Reading after = read_all("a," + limit + "yy", false);
  EXPECT_EQ(after.fields, (F{"a"}));
  EXPECT_EQ(after.failure, 15U);
}

// In pieces a field has no limit: a text whose lines end in LF alone is one
// field however long, and it comes in pieces of at most a block each.
TEST(Fields, InPiecesAFieldOfAnyLengthIsReadWhole) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "a line of a text with LF line ends\n";
  std::string joined = lines;
  std::erase(joined, '\n');
  std::size_t longest_piece = 0;
  const Reading reading = read_all_in_pieces(lines + "\r\nlast", false, &longest_piece);
  EXPECT_EQ(reading.failure, 0U);
  EXPECT_EQ(reading.fields, (F{joined, "last"}));
  EXPECT_GT(longest_piece, 0U);
  EXPECT_LE(longest_piece, 128U);
  EXPECT_EQ(read_all_in_pieces("\"" + lines + "\"", true).fields, (F{lines}));
}

}  // namespace
