// The text collection on the real program: a user answers the questions on
// the terminal, names a text file, and reads back the rows that echo its
// fields and the book record file whose last line holds the collected text.
//
// Every run answers Title: Enter, Intro: 1, Style: 1, so the record is
// "Untitled", 0, 0, 0 and the collected text.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "book_dialogue.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

namespace {

using e2e::answer_lines;
using e2e::echoed_rows;
using e2e::PtyTerminal;
using e2e::rows_after;
using scratch::bytes;
using scratch::text_item;
using scratch::read_file;
using scratch::ScratchDir;
using scratch::write_file;

constexpr std::string_view banner = "Marvu 68k Software Development Kit (SDK)";
constexpr std::size_t text_limit = 32750;

// The record of these runs, with the collected text as its last line.
std::string record_with(std::string_view collected) {
  return scratch::record("\"Untitled\"", "0", "0", "0", text_item(collected));
}

// The answers up to the text file's name.
std::string answers_with_text_file(std::string_view name) { return answer_lines({"", "1", "1", name}); }

// Nothing that the text file holds reached the terminal as a control: no bell,
// no alternate screen, no clearing (the banner is still on top), and the
// terminal's modes are back as they were found.
void expect_terminal_untouched(const PtyTerminal& term, bool banner_on_screen = true) {
  EXPECT_EQ(term.bells(), 0);
  EXPECT_FALSE(term.alt_screen_used());
  if (banner_on_screen) {
    EXPECT_EQ(term.row_text(1), banner) << term.screen_text();
  }
  const termios before = term.initial_termios();
  const termios after = term.termios_now();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// ---- The fields a text file gives, as echoed and as collected ----

struct EchoCase {
  std::string name;
  std::string file;                // the text file's bytes
  std::vector<std::string> rows;   // the echo, as the screen shows it (trailing blanks trimmed)
  std::string collected;           // the collected text, as line 5 of the record holds it
  std::string file_name = "in.txt";
  std::string typed = file_name;   // the answer to "File with Text:"
};

void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }

class TextE2eEcho : public testing::TestWithParam<EchoCase> {};

TEST_P(TextE2eEcho, FieldsAreEchoedOneARowAndCollectedBehindASpace) {
  const EchoCase& c = GetParam();
  ScratchDir dir("text-e2e");
  write_file(dir / c.file_name, c.file);

  auto term = e2e::start_mkbook({.rows = 40, .cwd = dir.path().string()});
  term->send(answers_with_text_file(c.typed));
  ASSERT_TRUE(term->wait_for_text("Save as:")) << term->screen_text();
  EXPECT_EQ(echoed_rows(*term), c.rows) << term->screen_text();

  term->send(answer_lines({"out.txt"}));
  const e2e::ExitStatus status = term->wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(read_file(dir / "out.txt"), record_with(c.collected));
  expect_terminal_untouched(*term);
}

// The glyphs of the bytes 01h to 1Fh, in order.
constexpr std::string_view control_glyphs = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

std::string bytes_01_to_1f() {
  std::string all;
  for (char b = 0x01; b <= 0x1f; ++b) all += b;
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    TextFiles, TextE2eEcho,
    testing::Values(
        EchoCase{"CommaAndLineEnd", "Hello, world\r\n", {"Hello", "world"}, " Helloworld"},
        EchoCase{"LeadingSpacesGoInnerAndTrailingOnesStay", "  a b  ,c", {"a b", "c"}, " a b  c"},
        EchoCase{"TabAndLineFeedInAFieldVanish", "a\tb\nc,d\ne\r\n", {"abc", "de"}, " abcde"},
        EchoCase{"LinesEndingInLineFeedAloneRunTogether", "one\ntwo\nthree\n", {"onetwothree"},
                 " onetwothree"},
        EchoCase{"QuotedFieldHoldsCommas", "\"a,b\"\r\n", {"a,b"}, " a,b"},
        EchoCase{"QuotedFieldOverTwoLinesShowsItsLineEndAsGlyphs", "\"one\r\ntwo\"\r\nend",
                 {"one♪◙two", "end"}, " one\r\ntwoend"},
        EchoCase{"BytesAfterAClosingQuoteBeginTheNextField", "\"ab\"cd,e", {"ab", "cd", "e"}, " abcde"},
        EchoCase{"BlanksAndLineFeedsAfterAClosingQuoteAreSkipped", "\"a\" \t\n, b\r\n", {"a", "b"}, " ab"},
        EchoCase{"AQuoteNotFirstIsAnOrdinaryByte", "x\"y\",\t\"z\"\r\n", {"x\"y\"", "\"z\""},
                 " x\"y\"\"z\""},
        EchoCase{"EmptyLineGivesAnEmptyRow", "a\r\n\r\nb\r\n", {"a", "", "b"}, " ab"},
        EchoCase{"EmptyFieldsBetweenCommasAndAtTheLineEnd", "a,,b,\r\nc", {"a", "", "b", "", "c"},
                 " abc"},
        EchoCase{"LastLineWithoutLineEnd", "one\r\ntwo", {"one", "two"}, " onetwo"},
        EchoCase{"FileEndingInAnEmptyLine", "one\r\n\r\n", {"one", ""}, " one"},
        EchoCase{"CarriageReturnAloneEndsAField", "a\rb\r\n", {"a", "b"}, " ab"},
        // The file is read in blocks of 128 bytes: bytes 128 and 129 are CR LF,
        // then a closing quote and its separator straddle the next boundary.
        EchoCase{"SeparatorsAcrossBlockBoundaries",
                 std::string(127, 'x') + "\r\n\"" + std::string(124, 'q') + "\"\r\nz",
                 {std::string(80, 'x'), std::string(47, 'x'), std::string(80, 'q'), std::string(44, 'q'), "z"},
                 " " + std::string(127, 'x') + std::string(124, 'q') + "z"},
        EchoCase{"EmptyFile", "", {}, " "},
        EchoCase{"EndMarkFirst", bytes("\x1a" "abc\r\n"), {}, " "},
        EchoCase{"EndMarkAfterASeparator", bytes("a,\x1a" "b,c\r\n"), {"a"}, " a"},
        EchoCase{"EndMarkInsideAnUnquotedField", bytes("ab\x1a" "cd,ef\r\n"), {"ab"}, " ab"},
        EchoCase{"EndMarkInsideQuotesIsAByte", bytes("\"a\x1a" "b\"\r\nc"), {"a→b", "c"},
                 bytes(" a\x1a" "bc")},
        EchoCase{"QuoteLeftOpenEndsWithTheData", "\"abc", {"abc"}, " abc"},
        EchoCase{"NulBytesShowAsBlanks", bytes("a\0b,\0\r\n"), {"a b", ""}, bytes(" a\0b\0")},
        EchoCase{"HighBytesShowAsTheirCodePage437Glyphs", "\x7f\x80\x82\xe1\xfe\xff\r\n",
                 {"⌂Çéß■\u00a0"}, " \x7f\x80\x82\xe1\xfe\xff"},
        EchoCase{"ControlBytesInQuotesShowAsGlyphs", "\"" + bytes_01_to_1f() + "\"",
                 {std::string(control_glyphs)}, " " + bytes_01_to_1f()},
        EchoCase{"EscapeSequencesAndBellsAreShownNotObeyed",
                 "\x1b[2J\x1b]0;title\x07\x1b[31mred\x08\x08\r\n", {"←[2J←]0;title•←[31mred◘◘"},
                 " \x1b[2J\x1b]0;title\x07\x1b[31mred\x08\x08"},
        EchoCase{"MixedCaseNameOpensAsTyped", "Once\r\n", {"Once"}, " Once", "Story.TXT", "Story.TXT"},
        EchoCase{"DeviceNameWithoutColonIsAFile", "plain\r\n", {"plain"}, " plain", "SCRN", "SCRN"}),
    [](const auto& tried) { return tried.param.name; });

// ---- Text files that stop the program ----

struct FailureCase {
  std::string name;
  std::function<void(const ScratchDir&)> prepare;
  std::string typed;                 // the answer to "File with Text:"
  std::vector<std::string> rows;     // everything below the "File with Text:" row
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class TextE2eFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(TextE2eFailure, IsReportedWithItsPositionAndNoRecordIsWritten) {
  const FailureCase& c = GetParam();
  ScratchDir dir("text-e2e");
  if (c.prepare) c.prepare(dir);
  const std::vector<std::string> before = dir.entries();

  auto term = e2e::start_mkbook({.cwd = dir.path().string()});
  term->send(answers_with_text_file(c.typed));
  const e2e::ExitStatus status = term->wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(rows_after(*term, "File with Text:"), c.rows) << term->screen_text();
  EXPECT_EQ(dir.entries(), before);
  expect_terminal_untouched(*term);
}

auto file_holding(std::string name, std::string content) {
  return [name = std::move(name), content = std::move(content)](const ScratchDir& dir) {
    write_file(dir / name, content);
  };
}

INSTANTIATE_TEST_SUITE_P(
    TextFiles, TextE2eFailure,
    testing::Values(
        FailureCase{"MissingFile", nullptr, "missing.txt", {"", "Error 53 at pgm-ctr: 559"}},
        FailureCase{"NameInAnotherCaseThanTheFile", file_holding("Story.TXT", "Once\r\n"), "story.txt",
                    {"", "Error 53 at pgm-ctr: 559"}},
        FailureCase{"MissingDirectory", nullptr, "nodir/in.txt", {"", "Error 76 at pgm-ctr: 559"}},
        FailureCase{"Asterisk", file_holding("a.txt", "x"), "*.txt", {"", "Error 64 at pgm-ctr: 559"}},
        FailureCase{"QuestionMark", file_holding("ab", "x"), "a?", {"", "Error 64 at pgm-ctr: 559"}},
        // The code page has no euro sign: its key gives the byte 0, which
        // must not end the name at "in".
        FailureCase{"ACharacterTheCodePageLacks", file_holding("in", "x"), "in\u20ac.txt",
                    {"", "Error 64 at pgm-ctr: 559"}},
        FailureCase{"Directory",
                    [](const ScratchDir& dir) { std::filesystem::create_directory(dir / "sub"); }, "sub",
                    {"", "Error 75 at pgm-ctr: 559"}},
        FailureCase{"ScreenDevice", nullptr, "scrn:", {"", "Error 54 at pgm-ctr: 559"}},
        FailureCase{"ConsoleOutputDevice", nullptr, "CONS:", {"", "Error 54 at pgm-ctr: 559"}},
        FailureCase{"NullDevice", nullptr, "null:", {"", "Error 54 at pgm-ctr: 559"}},
        FailureCase{"PrinterWithOptions", nullptr, "lpt2:abc", {"", "Error 54 at pgm-ctr: 559"}},
        // A device that never ends: its one field outgrows the text limit.
        FailureCase{"DeviceOfEndlessNulBytes", nullptr, "/dev/zero", {"", "Error 15 at pgm-ctr: 599"}},
        FailureCase{"KeyboardOpensButHasNoEnd", nullptr, "kybd:", {"", "Error 54 at pgm-ctr: 580"}},
        FailureCase{"SpacesAfterTheLastLineEnd", file_holding("in.txt", "a\r\n   "), "in.txt",
                    {"a", "", "Error 62 at pgm-ctr: 599"}},
        FailureCase{"SpacesBeforeTheEndMark", file_holding("in.txt", bytes("a,b\r\n  \x1a" "c")), "in.txt",
                    {"a", "b", "", "Error 62 at pgm-ctr: 599"}}),
    [](const auto& tried) { return tried.param.name; });

// ---- The text limit of 32750 bytes ----

// 0123456789 over and over, so that each wrapped row can be told apart.
std::string digits_field(std::size_t length) {
  std::string field;
  for (std::size_t i = 0; i < length; ++i) field += static_cast<char>('0' + i % 10);
  return field;
}

TEST(TextE2eLimit, OneFieldFillsTheCollectedTextToExactlyTheLimit) {
  ScratchDir dir("text-e2e");
  const std::string field = digits_field(text_limit - 1);
  write_file(dir / "in.txt", field + "\r\n");

  auto term = e2e::start_mkbook({.cwd = dir.path().string()});
  term->send(answers_with_text_file("in.txt"));
  ASSERT_TRUE(term->wait_for_text("Save as:")) << term->screen_text();
  term->send(answer_lines({"out.txt"}));
  EXPECT_TRUE(term->wait_exit().exited_with(0));

  EXPECT_EQ(read_file(dir / "out.txt"), record_with(" " + field));
}

TEST(TextE2eLimit, AFieldOfTheLimitIsEchoedOverManyRowsAndItsAppendFails) {
  ScratchDir dir("text-e2e");
  const std::string field = digits_field(text_limit);
  write_file(dir / "in.txt", field);

  auto term = e2e::start_mkbook({.cwd = dir.path().string()});
  term->send(answers_with_text_file("in.txt"));
  EXPECT_TRUE(term->wait_exit().exited_with(0));

  // 32750 bytes are 409 full rows of 80 and 30 bytes on the last one.
  const int error_row = e2e::row_starting_with(*term, "Error");
  ASSERT_GE(error_row, 5) << term->screen_text();
  EXPECT_EQ(term->row_text(error_row), "Error 15 at pgm-ctr: 642");
  EXPECT_EQ(e2e::rows_between(*term, error_row - 4, error_row - 1),
            (std::vector<std::string>{field.substr(407 * 80, 80), field.substr(408 * 80, 80),
                                      field.substr(409 * 80), ""}));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
  expect_terminal_untouched(*term, false);
}

TEST(TextE2eLimit, AFieldOverTheLimitFailsWhileItIsReadAndIsNotEchoed) {
  ScratchDir dir("text-e2e");
  write_file(dir / "in.txt", "short\r\n" + digits_field(text_limit + 1) + "\r\n");

  auto term = e2e::start_mkbook({.cwd = dir.path().string()});
  term->send(answers_with_text_file("in.txt"));
  EXPECT_TRUE(term->wait_exit().exited_with(0));
  EXPECT_EQ(rows_after(*term, "File with Text:"),
            (std::vector<std::string>{"short", "", "Error 15 at pgm-ctr: 599"}));
}

// ---- Sources that are not plain files ----

TEST(TextE2eSources, DevNullGivesNoFieldAndALastLineOfOneSpace) {
  ScratchDir dir("text-e2e");
  auto term = e2e::start_mkbook({.cwd = dir.path().string()});
  term->send(answers_with_text_file("/dev/null"));
  ASSERT_TRUE(term->wait_for_text("Save as:")) << term->screen_text();
  EXPECT_EQ(echoed_rows(*term), std::vector<std::string>{});
  term->send(answer_lines({"out.txt"}));
  EXPECT_TRUE(term->wait_exit().exited_with(0));
  EXPECT_EQ(read_file(dir / "out.txt"), record_with(" "));
}

// A FIFO is read as a stream, a byte at a time, and separators end right
// after the comma or the CR: the LF behind a CR is the first byte of the next
// field, which makes that field unquoted (the LF is dropped, a quote after it
// is an ordinary byte), and a last CR LF leaves that LF as one more, empty,
// field.
TEST(TextE2eSources, AFifoIsReadAsAStreamUpToItsEnd) {
  ScratchDir dir("text-e2e");
  const auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // The writer waits for the program to open the FIFO, but not forever.
  std::thread writer([&fifo] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    const std::string data = "one, two\r\n\"x,y\"\r\nthree\r\n";
    EXPECT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
  });

  auto term = e2e::start_mkbook({.rows = 40, .cwd = dir.path().string()});
  term->send(answers_with_text_file("pipe"));
  const bool asked = term->wait_for_text("Save as:");
  writer.join();
  ASSERT_TRUE(asked) << term->screen_text();
  EXPECT_EQ(echoed_rows(*term),
            (std::vector<std::string>{"one", "two", "\"x", "y\"", "three", ""}));
  term->send(answer_lines({"out.txt"}));
  EXPECT_TRUE(term->wait_exit().exited_with(0));
  EXPECT_EQ(read_file(dir / "out.txt"), record_with(" onetwo\"xy\"three"));
  expect_terminal_untouched(*term);
}

// Opening a FIFO waits for a writer: the dialogue so far is on the screen
// while it waits, even when every answer was typed ahead.
TEST(TextE2eSources, TheScreenIsUpToDateWhileTheOpenOfAFifoWaits) {
  ScratchDir dir("text-e2e");
  const auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto term = e2e::start_mkbook({.cwd = dir.path().string()});
  term->send(answers_with_text_file("pipe") + answer_lines({"out.txt"}));
  EXPECT_TRUE(term->wait_for_text("File with Text:pipe")) << term->screen_text();

  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(write(writer, "Hi\r\n", 4), 4);
  close(writer);
  EXPECT_TRUE(term->wait_exit().exited_with(0));
  EXPECT_EQ(read_file(dir / "out.txt"), record_with(" Hi"));
}

// What the field rules make of a disk file: the fields, or the failure that
// stops the reading (62, 15), computed independently of the program.
struct Collection {
  std::vector<std::string> fields;
  std::string collected = " ";
  std::string failure;  // the report, or empty
};

Collection collect(const std::string& data) {
  Collection result;
  std::size_t at = 0;
  auto ended = [&] { return at >= data.size() || data[at] == '\x1a'; };
  auto next_is = [&](char b) { return at < data.size() && data[at] == b; };
  while (!ended()) {
    while (next_is(' ')) ++at;
    if (ended()) {
      result.failure = "Error 62 at pgm-ctr: 599";
      return result;
    }
    std::string field;
    if (next_is('"')) {
      ++at;
      while (at < data.size() && data[at] != '"') field += data[at++];
      if (at < data.size()) {
        ++at;
        while (next_is('\n') || next_is(' ') || next_is('\t')) ++at;
        if (next_is(',')) {
          ++at;
        } else if (next_is('\r')) {
          ++at;
          if (next_is('\n')) ++at;
        }
      }
    } else {
      while (at < data.size() && !next_is('\x1a')) {
        const char b = data[at++];
        if (b == ',') break;
        if (b == '\r') {
          if (next_is('\n')) ++at;
          break;
        }
        if (b != '\n' && b != '\t') field += b;
      }
    }
    if (field.size() > text_limit) {
      result.failure = "Error 15 at pgm-ctr: 599";
      return result;
    }
    result.fields.push_back(field);
    if (result.collected.size() + field.size() > text_limit) {
      result.failure = "Error 15 at pgm-ctr: 642";
      return result;
    }
    result.collected += field;
  }
  return result;
}

TEST(TextE2eSources, RandomBytesEndTheWayTheFieldRulesSayAndNeverActOnTheTerminal) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchDir dir("text-e2e");
    std::mt19937 random(seed);
    std::string data;
    for (int i = 0; i < 3000; ++i) data += static_cast<char>(random() >> 24);
    write_file(dir / "in.bin", data);
    const Collection expected = collect(data);

    auto term = e2e::start_mkbook({.cwd = dir.path().string()});
    term->send(answers_with_text_file("in.bin"));
    if (expected.failure.empty()) {
      ASSERT_TRUE(term->wait_for_text("Save as:")) << term->screen_text();
      term->send(answer_lines({"out.txt"}));
    }
    EXPECT_TRUE(term->wait_exit().exited_with(0));
    if (expected.failure.empty()) {
      EXPECT_EQ(read_file(dir / "out.txt"), record_with(expected.collected));
    } else {
      const int error_row = e2e::row_starting_with(*term, "Error");
      ASSERT_GT(error_row, 0) << term->screen_text();
      EXPECT_EQ(term->row_text(error_row), expected.failure);
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.bin"});
    }
    expect_terminal_untouched(*term, false);
  }
}

}  // namespace
