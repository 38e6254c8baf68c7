// When the fields that go into the collected text are shown: the rows of the
// fields read from the bytes in hand wait and are drawn in one go, before
// more bytes are asked for, before a failure and when the reading stops, so
// that the echo never lags behind the reading. A source held in blocks
// notes the rows shown each time it is asked for more.

#include "text/field_sinks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fake_console.hpp"
#include "file_fixtures.hpp"

namespace {

using Rows = std::vector<std::string>;

// The rows of the fields shown, in order.
class RowsShown final : public text::FieldEcho {
 public:
  void show_field_bytes(std::string_view bytes) override { row_ += bytes; }
  void end_field_line() override { rows.push_back(std::exchange(row_, {})); }

  Rows rows;

 private:
  std::string row_;
};

// A disk file's bytes held a block at a time; each time the bytes held are
// used up and more are asked for, the rows shown by then are noted.
class NotingSource final : public text::ByteSource {
 public:
  NotingSource(std::string bytes, std::size_t block_size, const RowsShown& echo)
      : bytes_(std::move(bytes)), block_size_(block_size), echo_(echo) {}

  std::span<const std::uint8_t> held_bytes() override {
    if (next_ == block_end_) {
      rows_at_each_ask.push_back(echo_.rows);
      block_end_ = std::min(bytes_.size(), next_ + block_size_);
    }
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()) + next_, block_end_ - next_};
  }
  void consume(std::size_t count) override { next_ += count; }
  bool data_ended() override {
    const auto next = peek();
    return !next || *next == text::end_mark;
  }
  [[nodiscard]] bool is_device() const override { return false; }

  std::vector<Rows> rows_at_each_ask;

 private:
  std::string bytes_;
  std::size_t block_size_;
  const RowsShown& echo_;
  std::size_t next_ = 0;
  std::size_t block_end_ = 0;
};

struct EchoCase {
  const char* label;
  std::string bytes;
  std::size_t block_size;
  std::vector<Rows> rows_at_each_ask;  // for more bytes
  Rows rows;                           // at the end
  unsigned failure;
};

TEST(FieldIntoText, ShowsTheFieldsReadBeforeMoreBytesAreAskedForAndBeforeAFailure) {
  const std::vector<EchoCase> cases = {
      // The first block ends inside "cd", the second inside nothing: the end test asks last.
      {"fields across blocks", "a,b,cd\r\ne", 5, {{}, {"a", "b"}, {"a", "b", "cd"}, {"a", "b", "cd", "e"}},
       {"a", "b", "cd", "e"}, 0},
      // The last field runs to the end of the data, which a look for more finds.
      {"all in one block", "a,b\r\nc", 128, {{}, {"a", "b"}, {"a", "b", "c"}}, {"a", "b", "c"}, 0},
      // Blanks before the end mark: no field is left, and the rows go first.
      {"a failure in the block", "a,b,  \x1A", 128, {{}}, {"a", "b"}, base::no_data_left},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.label);
    fakes::FakeConsole console;
    files::Files files;
    RowsShown echo;
    NotingSource source(c.bytes, c.block_size, echo);
    base::Text collected = " ";
    text::FieldIntoText fields(echo, {1, 2, 3}, collected);
    const fixtures::Raised raised = fixtures::raised_by(console, files, [&] {
      while (!source.data_ended()) text::read_field(source, fields);
    });
    EXPECT_EQ(raised.number, c.failure);
    EXPECT_EQ(source.rows_at_each_ask, c.rows_at_each_ask);
    EXPECT_EQ(echo.rows, c.rows);
    std::string joined = " ";
    for (const std::string& row : c.rows) joined += row;
    EXPECT_EQ(collected, joined);
  }
}

// Lines of prose, each joined to the one before by a space that goes into
// the text and never into a row: into the collected text, and into volumes
// where a line behind others waits until it ends or moves on to the next
// volume without its space.
TEST(FieldSinks, AJoinedLineIsShownWithoutItsSpace) {
  const std::string prose = "ab\n  cd \n\nefg\nhijklmn\n";
  const Rows lines = {"ab", "cd", "efg", "hijklmn"};
  for (const std::size_t block_size : {1U, 3U, 128U}) {
    SCOPED_TRACE("held in blocks of " + std::to_string(block_size));
    fakes::FakeConsole console;
    files::Files files;
    RowsShown echo;
    NotingSource source(prose, block_size, echo);
    base::Text collected = " ";
    text::FieldIntoText into_text(echo, {1, 2, 3}, collected);
    fixtures::raised_by(console, files, [&] {
      while (!source.data_ended()) text::read_field(source, into_text, {text::FieldRule::prose});
    });
    EXPECT_EQ(echo.rows, lines);
    EXPECT_EQ(collected, " ab cd efg hijklmn");

    RowsShown volume_echo;
    NotingSource volume_source(prose, block_size, volume_echo);
    std::vector<std::string> volumes;
    text::VolumePacker packer([&](const text::Volume& v) { volumes.emplace_back(v.collected_text); }, 6);
    text::FieldIntoVolumes into_volumes(volume_echo, {1, 2, 3}, packer);
    fixtures::raised_by(console, files, [&] {
      while (!volume_source.data_ended()) text::read_field(volume_source, into_volumes, {text::FieldRule::prose});
      packer.finish();
    });
    EXPECT_EQ(volume_echo.rows, lines);
    EXPECT_EQ(volumes, (std::vector<std::string>{" ab cd", " efg", " hijkl", " mn"}));
  }
}

}  // namespace
