// The book record file: its bytes, the requests that write it, the named
// devices it can go to, and the failures of opening and writing it.

#include "record/record_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"
#include "files/os_request.hpp"

namespace {

using fixtures::raised_by;
using fixtures::Raised;

// Builds a string from byte values given as ints. The cast to char lets values above 7Fh be listed
// without narrowing errors, and a 0 in the list is kept as a byte because the string is grown by
// length.
std::string bytes_of(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// Base of every suite here. The members are built before SetUp runs, so whatever descriptors they
// hold belong to the baseline, and each derived parameterized suite gets the same leak check after
// each of its cases. Tests name files relatively and look for them through dir_, so they rely on
// dir_ being the working directory.
class RecordFile : public testing::Test {
 protected:
  void SetUp() override { descriptors_ = fixtures::open_descriptor_count(); }
  void TearDown() override {
    EXPECT_TRUE(files.no_files_open());
    // The files member is still alive at this point, so its destructor cannot hide a descriptor
    // that the code under test left open.
    EXPECT_EQ(fixtures::open_descriptor_count(), descriptors_) << "a descriptor was left open";
  }

  // Opens the record file under the name as file 2, writes, closes.
  Raised write_record(const std::string& name, const std::function<void()>& items) {
    // Returns what raised_by reports for opening, writing and closing as one sequence; Raised{} is
    // the value for no failure. The items must write to file 2, the number opened and closed here.
    return raised_by(console_, files, [&] {
      record::open_record_file(files, name, 2);
      items();
      record::close_record_file(files, 2);
    });
  }

  fixtures::TempDir dir_;
  fakes::FakeConsole console_;
  files::Files files;
  int descriptors_ = 0;
};

// Writes one quoted text and its line end to file 2, so it has to be called while that file is
// open, as inside write_record.
void text_line(files::Files& files, std::string_view text) {
  record::write_text_item(files, 2, text);
  record::end_record_line(files, 2);
}

void number_line(files::Files& files, std::int16_t value) {
  record::write_number_item(files, 2, value);
  record::end_record_line(files, 2);
}

// The sizes add up as 12 bytes for the quoted title with its line end, 3 for each of the three
// zeros, and 7 for the quoted " Hi" with its line end: 12 + 9 + 7 = 28.
void write_record_of_28_bytes(files::Files& files) {
  text_line(files, "Untitled");
  number_line(files, 0);
  number_line(files, 0);
  number_line(files, 0);
  text_line(files, " Hi");
}

TEST_F(RecordFile, TheRecordOf28BytesByteForByte) {
  EXPECT_EQ(write_record("book.txt", [&] { write_record_of_28_bytes(files); }), (Raised{}));
  // Spelled out in hex instead of using fixtures::record_of, so this test pins the format
  // independently of the helper that other tests compare with.
  const std::string expected =
      bytes_of({0x22, 0x55, 0x6E, 0x74, 0x69, 0x74, 0x6C, 0x65, 0x64, 0x22, 0x0D, 0x0A}) +
      bytes_of({0x30, 0x0D, 0x0A}) + bytes_of({0x30, 0x0D, 0x0A}) + bytes_of({0x30, 0x0D, 0x0A}) +
      bytes_of({0x22, 0x20, 0x48, 0x69, 0x22, 0x0D, 0x0A});
  // Checks the expected string itself: a byte lost while editing the lists above stops the test
  // here instead of blaming the writer.
  ASSERT_EQ(expected.size(), 28U);
  EXPECT_EQ(fixtures::read_file("book.txt"), expected);
}

TEST_F(RecordFile, AnIntroProgramAndTheLyricalStyle) {
  EXPECT_EQ(write_record("book.txt",
                         [&] {
                           text_line(files, "Untitled");
                           // The second line is a quoted text here, where the 28-byte record has
                           // the bare number 0.
                           text_line(files, "intro()");
                           number_line(files, 1);
                           number_line(files, 1);
                           text_line(files, " Hi");
                         }),
            (Raised{}));
  EXPECT_EQ(fixtures::read_file("book.txt"),
            "\"Untitled\"\r\n" + bytes_of({0x22, 0x69, 0x6E, 0x74, 0x72, 0x6F, 0x28, 0x29, 0x22, 0x0D, 0x0A}) +
                bytes_of({0x31, 0x0D, 0x0A}) + bytes_of({0x31, 0x0D, 0x0A}) + "\" Hi\"\r\n");
}

// The text is a std::string because the cases include a zero byte, which would end a C string
// early.
struct TextItemCase {
  const char* label;
  std::string text;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its label and not
// thousands of raw bytes.
std::ostream& operator<<(std::ostream& out, const TextItemCase& c) { return out << c.label; }

class TextItem : public RecordFile, public testing::WithParamInterface<TextItemCase> {};

// Nothing in a text is escaped, doubled, trimmed or converted.
TEST_P(TextItem, IsTheTextUnchangedBetweenQuotes) {
  EXPECT_EQ(write_record("book.txt", [&] { text_line(files, GetParam().text); }), (Raised{}));
  EXPECT_EQ(fixtures::read_file("book.txt"), "\"" + GetParam().text + "\"\r\n");
}

// The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
// end. The result includes the zero byte, the quote, and the 0D and 0A that otherwise end a line.
std::string every_byte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// TheLimit is one space and 32749 letters, 32750 bytes together, the same length as the limit case
// in the request count test.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextItem,
    testing::Values(TextItemCase{"Empty", ""}, TextItemCase{"Quotes", "say \"hi\" \"\""},
                    TextItemCase{"Commas", ",a,,b,"}, TextItemCase{"LineEnds", " one\r\ntwo\r\n"},
                    TextItemCase{"Spaces", "  padded  "}, TextItemCase{"EveryByte", every_byte()},
                    TextItemCase{"ThousandsOfBytes", std::string(5000, 'w')},
                    TextItemCase{"TheLimit", " " + std::string(32749, 'z')}),
    fixtures::ByLabel());

struct NumberCase {
  std::int16_t value;
  std::string digits;
};

std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.value; }

class NumberItem : public RecordFile, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberItem, IsItsDecimalDigitsWithASignWhenNegative) {
  EXPECT_EQ(write_record("book.txt", [&] { number_line(files, GetParam().value); }), (Raised{}));
  EXPECT_EQ(fixtures::read_file("book.txt"), GetParam().digits + "\r\n");
}

// The cases cover both ends of the 16-bit range and each side of a change in digit count. They
// carry no labels: a value such as -10 could not serve as a test name, since GoogleTest accepts
// only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberItem,
                         testing::Values(NumberCase{-32768, "-32768"}, NumberCase{-10, "-10"},
                                         NumberCase{-1, "-1"}, NumberCase{0, "0"}, NumberCase{1, "1"},
                                         NumberCase{10, "10"}, NumberCase{100, "100"},
                                         NumberCase{32767, "32767"}));

// No output buffer: each piece is one request.
TEST_F(RecordFile, ATextLineIsFourRequestsAndANumberLineTwo) {
  struct CountCase {
    const char* label;
    std::function<void()> line;
    unsigned requests;
  };
  // A text line costs one request each for the opening quote, the text, the closing quote and the
  // line end, whatever the text's length. An empty text needs no request of its own, which leaves
  // 3. A number goes out with its sign as one piece, followed by the line end, which makes 2.
  const std::vector<CountCase> cases = {
      {"text line", [&] { text_line(files, "Untitled"); }, 4},
      {"text line of the limit", [&] { text_line(files, std::string(32750, 'x')); }, 4},
      {"empty text line", [&] { text_line(files, ""); }, 3},
      {"number line", [&] { number_line(files, 0); }, 2},
      {"negative number line", [&] { number_line(files, -32768); }, 2},
  };
  for (const auto& c : cases) {
    unsigned requests = 0;
    write_record("book.txt", [&] {
      // Counting starts after the open and stops before the close, so only the requests of the
      // line itself are compared.
      const unsigned before = files.gateway.os_requests_made();
      c.line();
      requests = files.gateway.os_requests_made() - before;
    });
    EXPECT_EQ(requests, c.requests) << c.label;
  }
}

TEST_F(RecordFile, AnExistingLongerFileHoldsOnlyTheNewRecord) {
  // If the old file were overwritten without being cut, 972 of these 1000 bytes would still follow
  // the 28-byte record.
  fixtures::write_file("book.txt", std::string(1000, '#'));
  EXPECT_EQ(write_record("book.txt", [&] { write_record_of_28_bytes(files); }), (Raised{}));
  EXPECT_EQ(fixtures::read_file("book.txt"), fixtures::record_of("Untitled", std::nullopt, 0, " Hi"));
}

TEST_F(RecordFile, TheNullDeviceTakesEverythingAndWritesNothing) {
  // Taken before the first open, so opening and closing the device must also cost no operating
  // system request.
  const unsigned before = files.gateway.os_requests_made();
  EXPECT_EQ(write_record("NULL:", [&] { write_record_of_28_bytes(files); }), (Raised{}));
  // Device names match in either case, and what follows the colon is ignored.
  EXPECT_EQ(write_record("null:anything", [&] { write_record_of_28_bytes(files); }), (Raised{}));
  EXPECT_EQ(files.gateway.os_requests_made(), before);
  EXPECT_TRUE(dir_.names().empty());
}

TEST_F(RecordFile, TheScreenDeviceShowsTheRecordAndCreatesNoFile) {
  const unsigned before = files.gateway.os_requests_made();
  EXPECT_EQ(write_record("scrn:",
                         [&] {
                           // Clearing puts the cursor at row 1, column 1. The five record lines
                           // then take rows 1 to 5 and leave the cursor at row 6, column 1.
                           console_.console.clear_screen();
                           write_record_of_28_bytes(files);
                         }),
            (Raised{}));
  EXPECT_EQ(files.gateway.os_requests_made(), before);
  EXPECT_EQ(console_.rows(), (std::vector<std::string>{"\"Untitled\"", "0", "0", "0", "\" Hi\""}));
  EXPECT_EQ(console_.screen.cursor(), (base::Cell{6, 1}));
  EXPECT_TRUE(dir_.names().empty());
}

struct PieceCase {
  const char* label;
  std::size_t column;       // where the cursor stands before the item
  std::size_t text_length;  // of the text item
  std::vector<std::string> rows;
};

std::ostream& operator<<(std::ostream& out, const PieceCase& c) { return out << c.label; }

class ScreenPiece : public RecordFile, public testing::WithParamInterface<PieceCase> {};

// A piece that would run past the end of the row but fits on a whole row
// starts on a new row; a longer one runs on from where it stands.
TEST_P(ScreenPiece, ThatWouldRunPastTheRowStartsANewRow) {
  const PieceCase& c = GetParam();
  EXPECT_EQ(write_record("SCRN:",
                         [&] {
                           console_.console.clear_screen();
                           // Printing column - 1 dots leaves the cursor on the wanted column; for
                           // column 1 the string is empty and nothing is printed.
                           console_.console.print_text(std::string(c.column - 1, '.'));
                           // No line end is written, so every row break in the expected rows comes
                           // from the wrapping of the three pieces: quote, text, quote.
                           record::write_text_item(files, 2, std::string(c.text_length, 't'));
                         }),
            (Raised{}));
  EXPECT_EQ(console_.rows(), c.rows);
}

const std::string dots_74(74, '.');
const std::string dots_69(69, '.');

// After a quote in column 1, 79 columns are left. A text of 79 fills them and pushes the closing
// quote to row 2. A text of 80 does not fit but fits a whole row, so row 1 keeps only the quote. A
// text of 100 exceeds any row, so it puts 79 bytes on row 1 and 21 on row 2, with the closing
// quote after them.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ScreenPiece,
    testing::Values(
        // The quote fits at column 75; ten bytes from column 76 would not.
        PieceCase{"MovesToANewRow", 75, 10, {dots_74 + "\"", std::string(10, 't') + "\""}},
        // Ten bytes from column 71 end in the last column: no new row.
        PieceCase{"EndsInTheLastColumn", 70, 10, {dots_69 + "\"" + std::string(10, 't'), "\""}},
        PieceCase{"FitsAfterTheQuote", 1, 79, {"\"" + std::string(79, 't'), "\""}},
        PieceCase{"AWholeRowStartsANewRow", 1, 80, {"\"", std::string(80, 't'), "\""}},
        PieceCase{"LongerThanARowRunsOn", 1, 100, {"\"" + std::string(79, 't'), std::string(21, 't') + "\""}}),
    fixtures::ByLabel());

TEST_F(RecordFile, StandardOutputReceivesExactlyTheRecord) {
  std::string sent;
  {
    // Lives in its own block so that the redirection is over before the captured file is read
    // back.
    const fixtures::StandardOutputToFile redirected(dir_.path("stdout.bin"));
    EXPECT_EQ(write_record("CONS:",
                           [&] {
                             text_line(files, "T \"q\"");
                             write_record_of_28_bytes(files);
                           }),
              (Raised{}));
  }
  // The quotes inside the first text come through single, not doubled, even though that makes the
  // line ambiguous to split again.
  EXPECT_EQ(fixtures::read_file("stdout.bin"),
            "\"T \"q\"\"\r\n" + fixtures::record_of("Untitled", std::nullopt, 0, " Hi"));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"stdout.bin"}));
}

struct PrinterCase {
  const char* label;
  std::function<void(files::Files&)> items;
  std::string sent;
};

std::ostream& operator<<(std::ostream& out, const PrinterCase& c) { return out << c.label; }

class Printer : public RecordFile, public testing::WithParamInterface<PrinterCase> {};

// The printer's 80-column line: a piece that does not fit on the rest of the
// line but fits on a line is preceded by 0D 0A; bytes of 20h and above
// advance the column, and at 80 the line is ended.
TEST_P(Printer, KeepsItsEightyColumnLine) {
  files.devices.printers[0] = dir_.path("lp0");
  // The printer's file has to exist beforehand: a printer path that leads nowhere ends in failure
  // 24, as AMissingPrinterTimesOut shows.
  fixtures::write_file("lp0", "");
  EXPECT_EQ(write_record("LPT1:", [&] { GetParam().items(files); }), (Raised{}));
  EXPECT_EQ(fixtures::read_file("lp0"), GetParam().sent);
}

std::string xs(std::size_t count) { return std::string(count, 'x'); }

// FillsTheLine: the quote and 79 bytes reach column 80, so 0D 0A follows, and the closing quote
// lands on a line of its own before the record's line end. LineEndsInsideAText: the piece has 81
// bytes, too long for any line, so it runs on from where it stands. Its own 0D 0A neither advances
// nor resets the column, so 1 + 70 + 9 reaches 80 and a line end is added after the last x.
INSTANTIATE_TEST_SUITE_P(
    Lines, Printer,
    testing::Values(
        PrinterCase{"ShortLines", write_record_of_28_bytes, fixtures::record_of("Untitled", std::nullopt, 0, " Hi")},
        PrinterCase{"FitsOnTheLine", [](files::Files& files) { text_line(files, xs(75)); }, "\"" + xs(75) + "\"\r\n"},
        PrinterCase{"FillsTheLine", [](files::Files& files) { text_line(files, xs(79)); },
                    "\"" + xs(79) + "\r\n\"\r\n"},
        PrinterCase{"AWholeLineStartsANewLine", [](files::Files& files) { text_line(files, xs(80)); },
                    "\"\r\n" + xs(80) + "\r\n\"\r\n"},
        PrinterCase{"LongerThanALineRunsOn", [](files::Files& files) { text_line(files, xs(100)); },
                    "\"" + xs(79) + "\r\n" + xs(21) + "\"\r\n"},
        // The closing quote reaches column 80: that line end and the record's.
        PrinterCase{"QuoteInTheLastColumn", [](files::Files& files) { text_line(files, xs(78)); },
                    "\"" + xs(78) + "\"\r\n\r\n"},
        // Control bytes do not advance the column.
        PrinterCase{"ControlBytesDoNotAdvance", [](files::Files& files) { text_line(files, std::string(90, '\x01')); },
                    "\"" + std::string(90, '\x01') + "\"\r\n"},
        PrinterCase{"LineEndsInsideAText", [](files::Files& files) { text_line(files, xs(70) + "\r\n" + xs(9)); },
                    "\"" + xs(70) + "\r\n" + xs(9) + "\r\n\"\r\n"},
        // A number that does not fit on the rest of the line starts a new one.
        PrinterCase{"NumberAfterALongText",
                    [](files::Files& files) {
                      // The quotes and 76 bytes use 78 columns. The six characters of -32768 do
                      // not fit in the 2 that remain, so 0D 0A goes out before the number.
                      record::write_text_item(files, 2, xs(76));
                      record::write_number_item(files, 2, -32768);
                      record::end_record_line(files, 2);
                    },
                    "\"" + xs(76) + "\"\r\n-32768\r\n"}),
    fixtures::ByLabel());

TEST_F(RecordFile, EachPrinterNameReachesItsPrinter) {
  // Gives each of the three printers its own file, so text sent to the wrong one shows up in the
  // comparisons below.
  for (std::size_t i = 0; i < 3; ++i) {
    files.devices.printers[i] = dir_.path("lp" + std::to_string(i));
    fixtures::write_file(files.devices.printers[i], "");
  }
  EXPECT_EQ(write_record("lpt1:abc", [&] { text_line(files, "one"); }), (Raised{}));
  EXPECT_EQ(write_record("LPT2:", [&] { text_line(files, "two"); }), (Raised{}));
  EXPECT_EQ(write_record("Lpt3:", [&] { text_line(files, "three"); }), (Raised{}));
  EXPECT_EQ(fixtures::read_file("lp0"), "\"one\"\r\n");
  EXPECT_EQ(fixtures::read_file("lp1"), "\"two\"\r\n");
  EXPECT_EQ(fixtures::read_file("lp2"), "\"three\"\r\n");
  // The name must select the device only; a file literally called lpt1:abc would mean it was taken
  // as a path.
  EXPECT_FALSE(fixtures::read_file("lpt1:abc").has_value());
}

struct PrinterFault {
  unsigned request;  // 1 the printer's open at the first piece, 2 its first write
  int error;
  unsigned failure;
};

std::ostream& operator<<(std::ostream& out, const PrinterFault& c) {
  return out << "request " << c.request << " errno " << c.error;
}

class PrinterFailure : public RecordFile, public testing::WithParamInterface<PrinterFault> {};

TEST_P(PrinterFailure, IsATimeOutOutOfPaperOrAnIoFault) {
  files.devices.printers[0] = dir_.path("lp0");
  fixtures::write_file("lp0", "");
  const Raised raised = raised_by(
      console_, files,
      [&] {
        record::open_record_file(files, "LPT1:", 2);
        // Armed after the record file is opened, so requests are counted from here. Request 1 is
        // the printer's own open, which waits until the first piece is written, and request 2 is
        // the write of that piece.
        files.gateway.fail_os_request(GetParam().request, GetParam().error);
        // No close follows in this sequence, yet TearDown still demands that no file and no
        // descriptor stays open after the failure.
        record::write_text_item(files, 2, "x");
      },
      809);
  EXPECT_EQ(raised, (Raised{GetParam().failure, 809}));
}

// The same error can mean different failures by target: ENOSPC is 27 on a printer, while the full
// character device further down gives 57 and a file that cannot grow gives 61. ETIMEDOUT and
// EAGAIN give 24 both at the open and at the write.
INSTANTIATE_TEST_SUITE_P(
    Errors, PrinterFailure,
    testing::Values(PrinterFault{1, ENOENT, 24}, PrinterFault{1, ENXIO, 24}, PrinterFault{1, ENODEV, 24},
                    PrinterFault{1, ETIMEDOUT, 24}, PrinterFault{1, EAGAIN, 24}, PrinterFault{1, EACCES, 75},
                    PrinterFault{2, ENOSPC, 27}, PrinterFault{2, EIO, 57}, PrinterFault{2, ETIMEDOUT, 24},
                    PrinterFault{2, EAGAIN, 24}, PrinterFault{2, EBADF, 51}));

TEST_F(RecordFile, AMissingPrinterTimesOut) {
  // This path is not created, so the printer's open fails for real here instead of through an
  // injected error. The first piece is a number this time, which must fail the same way as a text.
  files.devices.printers[1] = dir_.path("no-printer");
  EXPECT_EQ(raised_by(
                console_, files,
                [&] {
                  record::open_record_file(files, "LPT2:", 2);
                  record::write_number_item(files, 2, 0);
                },
                901),
            (Raised{24, 901}));
}

// Through whole runs: the output name's failures come at the record file's
// creation, after the text file was read; the text file is closed by the end.
struct OutputCase {
  const char* label;
  std::string name;
  unsigned failure;
  // Set for a case that depends on file mode bits, which root is not held to.
  bool needs_permission_bits = false;
};

std::ostream& operator<<(std::ostream& out, const OutputCase& c) { return out << c.label; }

class RefusedOutput : public RecordFile, public testing::WithParamInterface<OutputCase> {};

TEST_P(RefusedOutput, EndsTheRunAt791) {
  const OutputCase& c = GetParam();
  fixtures::write_file("text.txt", "a,b\r\n");
  fixtures::write_file("readonly.txt", "keep");
  ::chmod("readonly.txt", 0444);
  std::filesystem::create_directory("adir");
  // Taken after all the setup, so the later comparison shows that the refused run neither created
  // nor removed a file.
  const auto names_before = dir_.names();

  // Declared outside the if so that the changed identity lasts through the run below, and made
  // only after the files are prepared.
  std::optional<fixtures::UnprivilegedIdentity> unprivileged;
  if (c.needs_permission_bits) {
    unprivileged.emplace(dir_);
    // Still being root would let the read-only file be opened for writing and the case would fail
    // for the wrong reason, so it is skipped with the cause.
    if (!unprivileged->why_not().empty()) GTEST_SKIP() << "cannot leave root: " << unprivileged->why_not();
  }
  const fixtures::WholeRun run(dialogue::answers("text.txt", c.name));
  EXPECT_EQ(run.failure(), (Raised{c.failure, 791}));
  EXPECT_EQ(run.last_rows(3), (std::vector<std::string>{"Save as:" + c.name, "", fixtures::report_row(run.failure())}));
  EXPECT_EQ(dir_.names(), names_before);
  EXPECT_EQ(fixtures::read_file("readonly.txt"), "keep");
}

// Failure 76 covers both a directory that does not exist and a path that uses a plain file as a
// directory. Failure 75 covers a target that exists but cannot be opened for writing: a directory
// or a read-only file.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedOutput,
    testing::Values(OutputCase{"Keyboard", "KYBD:", 54}, OutputCase{"KeyboardLowerCase", "kybd:x", 54},
                    OutputCase{"Asterisk", "*", 64}, OutputCase{"QuestionMark", "out?.txt", 64},
                    OutputCase{"MissingDirectory", "nodir/out.txt", 76},
                    OutputCase{"PathThroughAFile", "text.txt/out.txt", 76},
                    OutputCase{"Directory", "adir", 75},
                    OutputCase{"ReadOnlyFile", "readonly.txt", 75, true}),
    fixtures::ByLabel());

// The text file is still open while "Save as:" is answered: a record file
// that is that same file, by whatever name, is refused before anything is
// cut, and the text stays as it was.
class TextFileAsOutput : public RecordFile, public testing::WithParamInterface<const char*> {};

TEST_P(TextFileAsOutput, IsRefusedWith55AndTheTextStays) {
  const std::string text = "Once, upon\r\na time\r\n";
  fixtures::write_file("story.txt", text);
  // The hard link and the symbolic link reach the same file under other names, so comparing names,
  // even normalized ones, would not recognize it.
  std::filesystem::create_hard_link("story.txt", "linked.txt");
  std::filesystem::create_symlink("story.txt", "pointer.txt");
  const fixtures::WholeRun run(dialogue::answers("story.txt", GetParam()));
  EXPECT_EQ(run.failure(), (Raised{55, 791}));
  // The text must survive in full: opening the output with truncation before noticing that it is
  // the same file would leave it empty.
  EXPECT_EQ(fixtures::read_file("story.txt"), text);
}

INSTANTIATE_TEST_SUITE_P(Names, TextFileAsOutput,
                         testing::Values("story.txt", "./story.txt", "linked.txt", "pointer.txt"));

TEST_F(RecordFile, AnOutputNameOf300BytesIsUsedAsItsFirst255) {
  fixtures::write_file("text.txt", "Hi");
  std::string name;
  // The alphabet repeats every 26 bytes and 300 - 255 = 45 is not a multiple of 26, so keeping the
  // last 255 bytes instead of the first would give a different name.
  for (int i = 0; i < 300; ++i) name += static_cast<char>('a' + i % 26);
  const fixtures::WholeRun run(dialogue::answers("text.txt", name));
  EXPECT_EQ(run.failure(), (Raised{}));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{name.substr(0, 255), "text.txt"}));
  // The text file holds "Hi" and the record " Hi": the run puts a space before the text it
  // collects.
  EXPECT_EQ(fixtures::read_file(name.substr(0, 255)), fixtures::record_of("Untitled", std::nullopt, 0, " Hi"));
}

TEST_F(RecordFile, ACharacterDeviceByPathIsWrittenWithoutCutting) {
  fixtures::write_file("text.txt", "Hi");
  // Unlike NULL:, this is an ordinary path that goes through the operating system. It must be
  // accepted although it is not a regular file and has no length to cut.
  const fixtures::WholeRun run(dialogue::answers("text.txt", "/dev/null"));
  EXPECT_EQ(run.failure(), (Raised{}));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"text.txt"}));
}

// A character device that takes no bytes refuses the first piece.
TEST_F(RecordFile, ADeviceThatIsFullIs57AtTheFirstPiece) {
  fixtures::write_file("text.txt", "Hi");
  // On Linux this device can be opened, but every write to it fails with ENOSPC. The failure
  // therefore comes at 809, where the title is written, and not at 791, where the file is created.
  const fixtures::WholeRun run(dialogue::answers("text.txt", "/dev/full"));
  EXPECT_EQ(run.failure(), (Raised{57, 809}));
  EXPECT_EQ(run.last_rows(3), (std::vector<std::string>{"Save as:/dev/full", "", "Error 57 at pgm-ctr: 809"}));
}

// A disk that fills while a line is written: 61, and the bytes that fitted
// stay in the file. The file-size limit plays the full disk.
TEST_F(RecordFile, ADiskThatFillsKeepsWhatFitted) {
  // The collected text is 1000 bytes including the leading space, and the head is 12 + 9 = 21
  // bytes, so the full record is 21 + 1002 + 2 = 1025 bytes.
  const std::string collected = " " + std::string(999, 'c');
  const std::string head = "\"Untitled\"\r\n0\r\n0\r\n0\r\n";
  struct FullCase {
    std::size_t room;  // bytes the file may hold
    unsigned position;
  };
  // Room for 122 bytes cuts the text after 100 of its bytes, at 970. Room for 1023 holds
  // everything up to the closing quote and room for 1024 also the 0D, so both fail at the line
  // end, at 974. The title line splits the same way: 5 bytes end inside the title at 809, and 10
  // hold the quoted title but not its line end, at 813.
  for (const FullCase c : {FullCase{head.size() + 1 + 100, 970}, FullCase{head.size() + 1 + collected.size() + 1, 974},
                           FullCase{head.size() + 1 + collected.size() + 2, 974}, FullCase{5, 809}, FullCase{10, 813}}) {
    // The run gets no output name and writes untitled.txt, so the previous round's file is removed
    // to keep its bytes out of this comparison.
    std::filesystem::remove("untitled.txt");
    fixtures::write_file("text.txt", collected.substr(1));
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write return short or fail with EFBIG, which the code under test can then report.
    const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the saved value can be put back
    // without privileges.
    limited.rlim_cur = c.room;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The limit applies to every regular file the process writes, so it is in force for this run
    // alone and lifted before the checks, whose messages may themselves go to a file.
    const fixtures::WholeRun run(dialogue::answers("text.txt"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(run.failure(), (Raised{61, c.position})) << c.room << " bytes of room";
    const std::string full = head + "\"" + collected + "\"\r\n";
    // The file must hold exactly the first room bytes of the full record: a piece that fits only
    // in part leaves that part behind, and nothing is rolled back.
    EXPECT_EQ(fixtures::read_file("untitled.txt"), full.substr(0, c.room)) << c.room << " bytes of room";
  }
}

}  // namespace
