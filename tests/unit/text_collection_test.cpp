// Text collection from real files, through whole runs of the program: the
// fields echoed on the screen, the collected text as the record file's last
// line, and the failures of opening and reading.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"
#include "main/program.hpp"

namespace {

using fixtures::Raised;

class Collection : public testing::Test {
 protected:
  void SetUp() override { descriptors_ = fixtures::open_descriptor_count(); }
  void TearDown() override {
    EXPECT_EQ(fixtures::open_descriptor_count(), descriptors_) << "a descriptor was left open";
  }

  // A whole run that reads the named text file and saves as "untitled.txt".
  Raised run(const std::string& text_file) {
    console_ = std::make_unique<fakes::FakeConsole>(dialogue::answers(text_file).keys());
    fixtures::run_program_on(*console_);
    return fixtures::run_failure();
  }

  // The rows after the text file's prompt.
  std::vector<std::string> rows_after_prompt(const std::string& text_file) const {
    const auto rows = console_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == "File with Text:" + text_file) return {rows.begin() + static_cast<long>(i) + 1, rows.end()};
    }
    ADD_FAILURE() << "no row with the prompt of " << text_file;
    return {};
  }

  // The collected text: the record's last line without its quotes.
  static std::optional<std::string> collected() {
    const auto record = fixtures::read_file("untitled.txt");
    if (!record) return std::nullopt;
    const std::string head = fixtures::record_of("Untitled", std::nullopt, 0, "");
    const std::string expected_head = head.substr(0, head.size() - 4);  // without '""\r\n'
    EXPECT_EQ(record->substr(0, expected_head.size()), expected_head);
    EXPECT_GE(record->size(), expected_head.size() + 4);
    EXPECT_EQ(record->substr(record->size() - 3), "\"\r\n");
    return record->substr(expected_head.size() + 1, record->size() - expected_head.size() - 4);
  }

  fixtures::TempDir dir_;
  std::unique_ptr<fakes::FakeConsole> console_;
  int descriptors_ = 0;
};

const std::vector<std::string> advice = {"", dialogue::advice_first_row, dialogue::advice_second_row, "",
                                         dialogue::output_prompt};

std::vector<std::string> echoed_then_advice(std::vector<std::string> fields) {
  fields.insert(fields.end(), advice.begin(), advice.end());
  return fields;
}

struct FileCase {
  const char* label;
  std::string bytes;
  std::optional<std::vector<std::string>> echoed;  // checked when given
  std::string collected;
};

std::ostream& operator<<(std::ostream& out, const FileCase& c) { return out << c.label; }

class CollectedText : public Collection, public testing::WithParamInterface<FileCase> {};

TEST_P(CollectedText, IsOneSpaceAndTheFieldsRunTogether) {
  const FileCase& c = GetParam();
  fixtures::write_file("text.txt", c.bytes);
  EXPECT_EQ(run("text.txt"), (Raised{}));
  EXPECT_TRUE(console_->keyboard.all_taken());
  if (c.echoed) {
    EXPECT_EQ(rows_after_prompt("text.txt"), echoed_then_advice(*c.echoed));
  }
  EXPECT_EQ(collected(), c.collected);
}

std::string numbered_lines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "line" + std::to_string(i) + "\r\n";
  return lines;
}

std::string numbered_run(int count) {
  std::string run = " ";
  for (int i = 0; i < count; ++i) run += "line" + std::to_string(i);
  return run;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CollectedText,
    testing::Values(
        FileCase{"EmptyFile", "", std::vector<std::string>{}, " "},
        FileCase{"HelloWorld", "Hello, world\r\n", std::vector<std::string>{"Hello", "world"}, " Helloworld"},
        FileCase{"EmptyLineIsAnEmptyRow", "a\r\n\r\nb", std::vector<std::string>{"a", "", "b"}, " ab"},
        FileCase{"NulBytes", std::string("a\0b,c\0", 6),
                 std::vector<std::string>{std::string("a\0b", 3), std::string("c\0", 2)},
                 std::string(" a\0bc\0", 6)},
        FileCase{"EndMarkStopsTheCollection", "a,b\r\n\x1a" "c,d", std::vector<std::string>{"a", "b"}, " ab"},
        // Fields across the 128-byte blocks: a CR as the last byte of a block
        // and its LF as the first of the next; the end mark first in a block.
        FileCase{"LineEndAcrossBlocks", std::string(127, 'x') + "\r\nb", std::nullopt,
                 " " + std::string(127, 'x') + "b"},
        FileCase{"EndMarkFirstInABlock", std::string(126, 'y') + "\r\n\x1a" "zz", std::nullopt,
                 " " + std::string(126, 'y')},
        FileCase{"QuotedAcrossBlocks", "\"" + std::string(300, 'q') + ",\r\n\"\r\nend", std::nullopt,
                 " " + std::string(300, 'q') + ",\r\nend"},
        // The closing quote is byte 255 and its CR LF straddles the second
        // block boundary.
        FileCase{"LineEndAfterAQuoteAcrossBlocks",
                 std::string(127, 'x') + "\r\n\"" + std::string(124, 'q') + "\"\r\nz",
                 std::vector<std::string>{std::string(80, 'x'), std::string(47, 'x'), std::string(80, 'q'),
                                          std::string(44, 'q'), "z"},
                 " " + std::string(127, 'x') + std::string(124, 'q') + "z"},
        FileCase{"ManyBlocks", numbered_lines(300), std::nullopt, numbered_run(300)}),
    fixtures::ByLabel());

TEST_F(Collection, AFieldOf32749BytesFillsTheCollectedTextToTheLimit) {
  fixtures::write_file("long.txt", std::string(32749, 'x') + "\r\n");
  EXPECT_EQ(run("long.txt"), (Raised{}));
  const auto text = collected();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 32750U);
  EXPECT_EQ(*text, " " + std::string(32749, 'x'));
}

TEST_F(Collection, AFieldOf32750BytesIsEchoedThenItsAppendIs15) {
  fixtures::write_file("long.txt", std::string(32750, 'x'));
  EXPECT_EQ(run("long.txt"), (Raised{15, 642}));
  const auto rows = console_->rows();
  ASSERT_GE(rows.size(), 4U);
  // 32750 bytes are 409 full rows and 30 bytes.
  EXPECT_EQ(rows[rows.size() - 4], std::string(80, 'x'));
  EXPECT_EQ(rows[rows.size() - 3], std::string(30, 'x'));
  EXPECT_EQ(rows[rows.size() - 2], "");
  EXPECT_EQ(rows[rows.size() - 1], "Error 15 at pgm-ctr: 642");
  EXPECT_FALSE(fixtures::read_file("untitled.txt").has_value());
}

TEST_F(Collection, ACollectedTextThatOutgrowsTheLimitIs15) {
  fixtures::write_file("two.txt", std::string(20000, 'a') + "," + std::string(12749, 'b') + "," + "c");
  EXPECT_EQ(run("two.txt"), (Raised{15, 642}));
  const auto rows = console_->rows();
  EXPECT_EQ(rows[rows.size() - 3], "c");
}

// A field may be as long as the text limit, not a byte longer: a longer one
// is 15 where it is read, and bytes the rules drop do not count toward it.
TEST_F(Collection, AFieldLongerThanTheTextLimitIs15WhereItIsRead) {
  const std::string limit(base::text_limit, 'x');
  for (const auto& [bytes, failure] : std::vector<std::pair<std::string, Raised>>{
           {limit + "x", {15, 599}},
           {limit + "x,b", {15, 599}},
           {"\"" + limit + "x\"", {15, 599}},
           {"  " + limit + "\tx", {15, 599}},
           {"\"" + limit + "\"", {15, 642}},
           {limit + "\t\n\t", {15, 642}},
       }) {
    fixtures::write_file("long.txt", bytes);
    EXPECT_EQ(run("long.txt"), failure) << bytes.size() << " bytes";
  }
}

// Text that stops the run while it is read: the fields before are echoed,
// then the report; no record is written.
struct StoppedCase {
  const char* label;
  std::string text_file;  // a name, or "text.txt" holding `bytes`
  std::string bytes;
  std::vector<std::string> rows;  // after the text file's prompt
};

std::ostream& operator<<(std::ostream& out, const StoppedCase& c) { return out << c.label; }

class StoppedText : public Collection, public testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedText, EchoesTheFieldsBeforeAndEndsWithTheReport) {
  const StoppedCase& c = GetParam();
  if (c.text_file == "text.txt") fixtures::write_file("text.txt", c.bytes);
  run(c.text_file);
  EXPECT_EQ(rows_after_prompt(c.text_file), c.rows);
  EXPECT_FALSE(fixtures::read_file("untitled.txt").has_value());
}

std::string digits(std::size_t length) {
  std::string field;
  for (std::size_t i = 0; i < length; ++i) field += static_cast<char>('0' + i % 10);
  return field;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoppedText,
    testing::Values(
        StoppedCase{"SpacesAfterTheLastLineEnd", "text.txt", "a\r\n   ", {"a", "", "Error 62 at pgm-ctr: 599"}},
        StoppedCase{"SpacesBeforeTheEndMark", "text.txt", "a,b\r\n  \x1a" "c",
                    {"a", "b", "", "Error 62 at pgm-ctr: 599"}},
        // Too long to be a field: it is not echoed.
        StoppedCase{"AFieldOverTheLimit", "text.txt", "short\r\n" + digits(32751) + "\r\n",
                    {"short", "", "Error 15 at pgm-ctr: 599"}},
        // A device that never ends: its one field outgrows the limit.
        StoppedCase{"DeviceOfEndlessNulBytes", "/dev/zero", "", {"", "Error 15 at pgm-ctr: 599"}}),
    fixtures::ByLabel());

struct RefusedCase {
  const char* label;
  std::string name;
  Raised failure;
  bool needs_permission_bits = false;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.label; }

class RefusedTextFile : public Collection, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTextFile, EndsTheRunWithItsFailureAndNoRecord) {
  const RefusedCase& c = GetParam();
  fixtures::write_file("locked.txt", "a,b\r\n");
  ::chmod("locked.txt", 0200);
  std::filesystem::create_directory("adir");

  std::optional<fixtures::UnprivilegedIdentity> unprivileged;
  if (c.needs_permission_bits) {
    unprivileged.emplace(dir_);
    if (!unprivileged->why_not().empty()) GTEST_SKIP() << "cannot leave root: " << unprivileged->why_not();
  }
  EXPECT_EQ(run(c.name), c.failure);
  const auto rows = console_->rows();
  ASSERT_GE(rows.size(), 3U);
  EXPECT_EQ(rows[rows.size() - 3], "File with Text:" + c.name);
  EXPECT_EQ(rows[rows.size() - 2], "");
  EXPECT_EQ(rows[rows.size() - 1],
            "Error " + std::to_string(c.failure.number) + " at pgm-ctr: " + std::to_string(c.failure.position));
  EXPECT_FALSE(fixtures::read_file("untitled.txt").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedTextFile,
    testing::Values(RefusedCase{"Keyboard", "kybd:", {54, 580}},
                    RefusedCase{"Screen", "scrn:", {54, 559}},
                    RefusedCase{"NullDevice", "NULL:", {54, 559}},
                    RefusedCase{"StandardOutput", "cons:", {54, 559}},
                    RefusedCase{"Printer", "lpt3:x", {54, 559}},
                    RefusedCase{"QuestionMark", "?", {64, 559}},
                    RefusedCase{"Asterisk", "a*.txt", {64, 559}},
                    RefusedCase{"MissingFile", "missing.txt", {53, 559}},
                    RefusedCase{"MissingDirectory", "nodir/a.txt", {76, 559}},
                    RefusedCase{"PathThroughAFile", "locked.txt/a", {76, 559}},
                    RefusedCase{"Directory", "adir", {75, 559}},
                    RefusedCase{"NoReadPermission", "locked.txt", {75, 559}, true},
                    // The file system keeps the case: this name is not the file.
                    RefusedCase{"CaseMatters", "LOCKED.TXT", {53, 559}}),
    fixtures::ByLabel());

// A character device is read a byte at a time until its input ends.
TEST_F(Collection, DevNullIsACharacterDeviceWithNoFields) {
  EXPECT_EQ(run("/dev/null"), (Raised{}));
  EXPECT_EQ(rows_after_prompt("/dev/null"), echoed_then_advice({}));
  EXPECT_EQ(collected(), " ");
}

// A FIFO is read in order by the field rules of a file, with the same fields
// as the file of the same bytes: the LF after a CR and the bytes after a
// closing quote go with the field they end.
TEST_F(Collection, AFifoIsReadByTheFieldRulesOfAFile) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  Raised raised;
  {
    const fixtures::FifoWriter writer("fifo", "a,b\r\n\"c\"\r\nd");
    raised = run("fifo");
  }
  EXPECT_EQ(raised, (Raised{}));
  EXPECT_EQ(rows_after_prompt("fifo"), echoed_then_advice({"a", "b", "c", "d"}));
  EXPECT_EQ(collected(), " abcd");
}

}  // namespace
