// The text collection on the real program: a user answers the questions on
// the terminal, names a text file, and reads back the rows that echo its
// fields and the book record file whose last line holds the collected text.
// Here are what needs the terminal: how bytes show, a field of the limit's
// size drawn over hundreds of rows, random bytes that must never act on the
// terminal. The field rules and the text files that stop a run are tested
// in-process by the unit tests.
//
// Every run answers Title: Enter, Intro: 1, Style: 1, so the record is
// "Untitled", 0, 0, 0 and the collected text.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mkbook_session.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

namespace {

using dialogue::typed_lines;
using e2e::PtyTerminal;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::start_mkbook;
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
std::string answers_with_text_file(std::string_view name) { return typed_lines({"", "1", "1", name}); }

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

// ---- A text's bytes on the terminal: shown as glyphs, collected unchanged ----
// (The field rules themselves are the unit tests'.)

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

TEST_P(TextE2eEcho, FieldsAreShownAsGlyphsAndCollectedUnchanged) {
  const EchoCase& c = GetParam();
  ScratchDir dir("text-e2e");
  write_file(dir / c.file_name, c.file);

  auto run = start_mkbook({.rows = 40, .cwd = dir.path().string()});
  run->term().send(answers_with_text_file(c.typed));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  EXPECT_EQ(run->echoed_rows(), c.rows) << run->where();

  run->term().send(typed_lines({"out.txt"}));
  const e2e::ExitStatus status = run->wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(read_file(dir / "out.txt"), record_with(c.collected));
  expect_terminal_untouched(run->term());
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
        EchoCase{"QuotedFieldOverTwoLinesShowsItsLineEndAsGlyphs", "\"one\r\ntwo\"\r\nend",
                 {"one♪◙two", "end"}, " one\r\ntwoend"},
        EchoCase{"NulBytesShowAsBlanks", bytes("a\0b,\0\r\n"), {"a b", ""}, bytes(" a\0b\0")},
        EchoCase{"HighBytesShowAsTheirCodePage437Glyphs", "\x7f\x80\x82\xe1\xfe\xff\r\n",
                 {"⌂Çéß■\u00a0"}, " \x7f\x80\x82\xe1\xfe\xff"},
        EchoCase{"ControlBytesInQuotesShowAsGlyphs", "\"" + bytes_01_to_1f() + "\"",
                 {std::string(control_glyphs)}, " " + bytes_01_to_1f()},
        EchoCase{"EscapeSequencesAndBellsAreShownNotObeyed",
                 "\x1b[2J\x1b]0;title\x07\x1b[31mred\x08\x08\r\n", {"←[2J←]0;title•←[31mred◘◘"},
                 " \x1b[2J\x1b]0;title\x07\x1b[31mred\x08\x08"},
        EchoCase{"MixedCaseNameOpensAsTyped", "Once\r\n", {"Once"}, " Once", "Story.TXT", "Story.TXT"}),
    [](const auto& tried) { return tried.param.name; });

// The character set comes from the character-type category alone: a locale
// named for another category that is not installed leaves the glyphs UTF-8.
TEST(TextE2eLocale, TheGlyphsFollowTheCharacterTypeWhateverTheOtherCategoriesName) {
  ScratchDir dir("text-e2e");
  write_file(dir / "in.txt", "\"" + bytes_01_to_1f() + "\"");
  auto run = start_mkbook(
      {.rows = 40, .env = {"LC_ALL", "LANG=C.UTF-8", "LC_TIME=xx_XX.UTF-8", "LC_NUMERIC=xx_XX.UTF-8"},
       .cwd = dir.path().string()});
  run->term().send(answers_with_text_file("in.txt"));
  ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
  EXPECT_EQ(run->echoed_rows(), (std::vector<std::string>{std::string(control_glyphs)})) << run->where();
  run->term().send(typed_lines({"NULL:"}));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
}

// ---- A text file's name typed on the terminal ----

// The code page has no euro sign: its key gives the byte 0, which must not
// end the name at "in".
TEST(TextE2eNames, ACharacterTheCodePageLacksIsRefusedWith64) {
  ScratchDir dir("text-e2e");
  write_file(dir / "in", "x");
  auto run = start_mkbook({.cwd = dir.path().string()});
  run->term().send(answers_with_text_file("in\u20ac.txt"));
  EXPECT_TRUE(run->wait_exit().exited_with(0));
  EXPECT_EQ(run->rows_after("File with Text:"), (std::vector<std::string>{"", "Error 64 at pgm-ctr: 559"}))
      << run->where();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in"});
  expect_terminal_untouched(run->term());
}

// ---- The text limit of 32750 bytes ----

// 0123456789 over and over, so that each wrapped row can be told apart.
std::string digits_field(std::size_t length) {
  std::string field;
  for (std::size_t i = 0; i < length; ++i) field += static_cast<char>('0' + i % 10);
  return field;
}

TEST(TextE2eLimit, AFieldOfTheLimitIsEchoedOverManyRowsAndItsAppendFails) {
  ScratchDir dir("text-e2e");
  const std::string field = digits_field(text_limit);
  write_file(dir / "in.txt", field);

  auto run = start_mkbook({.cwd = dir.path().string()});
  run->term().send(answers_with_text_file("in.txt"));
  EXPECT_TRUE(run->wait_exit().exited_with(0));

  // 32750 bytes are 409 full rows of 80 and 30 bytes on the last one.
  const int error_row = run->row_starting_with("Error");
  ASSERT_GE(error_row, 5) << run->where();
  EXPECT_EQ(run->term().row_text(error_row), "Error 15 at pgm-ctr: 642");
  EXPECT_EQ(run->rows(error_row - 4, error_row - 1),
            (std::vector<std::string>{field.substr(407 * 80, 80), field.substr(408 * 80, 80),
                                      field.substr(409 * 80), ""}));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
  expect_terminal_untouched(run->term(), false);
}

// ---- Sources that are not plain files ----

// Opening a FIFO waits for a writer: the dialogue so far is on the screen
// while it waits, even when every answer was typed ahead.
TEST(TextE2eSources, TheScreenIsUpToDateWhileTheOpenOfAFifoWaits) {
  ScratchDir dir("text-e2e");
  const auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto run = start_mkbook({.cwd = dir.path().string()});
  run->term().send(answers_with_text_file("pipe") + typed_lines({"out.txt"}));
  EXPECT_TRUE(run->term().wait_for_text("File with Text:pipe")) << run->where();

  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(write(writer, "Hi\r\n", 4), 4);
  close(writer);
  EXPECT_TRUE(run->wait_exit().exited_with(0));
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

    auto run = start_mkbook({.cwd = dir.path().string()});
    run->term().send(answers_with_text_file("in.bin"));
    if (expected.failure.empty()) {
      ASSERT_TRUE(run->term().wait_for_text("Save as:")) << run->where();
      run->term().send(typed_lines({"out.txt"}));
    }
    EXPECT_TRUE(run->wait_exit().exited_with(0));
    if (expected.failure.empty()) {
      EXPECT_EQ(read_file(dir / "out.txt"), record_with(expected.collected));
    } else {
      const int error_row = run->row_starting_with("Error");
      ASSERT_GT(error_row, 0) << run->where();
      EXPECT_EQ(run->term().row_text(error_row), expected.failure);
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.bin"});
    }
    expect_terminal_untouched(run->term(), false);
  }
}

}  // namespace
