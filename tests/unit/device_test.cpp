// The serial ports and printers as the whole program meets them: a run with
// typed answers on the in-process console, COM1 pointed at a pseudo-terminal
// (the test holds the other end) and LPT1 at a file of the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "host/device_paths.hpp"
#include "main/program.hpp"
#include "scratch_dir.hpp"

namespace {

using fakes::FakeConsole;
using dialogue::typed_lines;
using scratch::read_file;
using scratch::record;
using scratch::ScratchDir;
using scratch::write_file;

// The record of Title: Enter, Intro: 1, Style: 1 and a text file holding 'Hi'.
const std::string record_of_28_bytes = record("\"Untitled\"", "0", "0", "0", "\" Hi\"");

// A pseudo-terminal pair: the slave is the serial port the program opens by
// name, the master is the far end of the line.
class LineEnd {
 public:
  LineEnd() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    slave_name_ = name;
  }
  ~LineEnd() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  LineEnd(const LineEnd&) = delete;
  LineEnd& operator=(const LineEnd&) = delete;

  [[nodiscard]] const std::string& port_name() const { return slave_name_; }

  // The port's settings as anyone who opens it finds them.
  [[nodiscard]] termios settings() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  void make_raw() {
    termios modes = settings();
    cfmakeraw(&modes);
    tcsetattr(slave_, TCSANOW, &modes);
  }

  // Sends bytes to the port and waits until it has received them.
  void send(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd received{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&received, 1, 5000), 1) << "the bytes did not arrive at the port";
  }

  // What the port has sent, once the run that wrote it is over: waits for
  // `count` bytes, or until none has come for a quarter of a second (a wrong
  // record fails at once, not after a long wait), then takes whatever else
  // is already there.
  std::string received(std::size_t count) {
    std::string bytes;
    for (;;) {
      const bool enough = bytes.size() >= count;
      pollfd readable{master_, POLLIN, 0};
      if (poll(&readable, 1, enough ? 50 : 250) != 1) return bytes;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Runs the program once with these answers; the console holds the screen.
void run(FakeConsole& c, const host::DevicePaths& devices) {
  EXPECT_EQ(fixtures::run_program_on(c, devices), 0);
  EXPECT_TRUE(c.keyboard.all_taken());
}

// The `count` rows below the row that starts with `prefix`.
std::vector<std::string> rows_below(const FakeConsole& c, std::string_view prefix, std::size_t count) {
  const auto rows = c.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].starts_with(prefix)) {
      const auto first = rows.begin() + static_cast<std::ptrdiff_t>(i) + 1;
      return {first, first + static_cast<std::ptrdiff_t>(std::min(count, rows.size() - i - 1))};
    }
  }
  return {};
}

std::string last_row(const FakeConsole& c) {
  const auto rows = c.rows();
  return rows.empty() ? "" : rows.back();
}

// ---- Writing the record to a serial port ----

// Options hold commas, so the answer to "Save as:" quotes them: unquoted, the
// answer would end at the first comma.
struct SerialWriteCase {
  std::string name;
  std::string output;    // the answer to "Save as:", as typed
  std::string expected;  // the bytes at the far end
};

void PrintTo(const SerialWriteCase& c, std::ostream* out) { *out << c.name; }

class DeviceSerialWrite : public testing::TestWithParam<SerialWriteCase> {};

TEST_P(DeviceSerialWrite, TheRecordArrivesInOrderAndThePortIsPutBack) {
  ScratchDir dir("device-test");
  write_file(dir / "in.txt", "Hi\r\n");
  LineEnd line;
  host::DevicePaths devices;
  devices.serial_ports[0] = line.port_name();
  const termios before = line.settings();

  FakeConsole c(typed_lines({"", "1", "1", (dir / "in.txt").string(), GetParam().output}));
  run(c, devices);
  EXPECT_EQ(last_row(c), "Save as:" + GetParam().output);
  EXPECT_EQ(line.received(GetParam().expected.size()), GetParam().expected);
  EXPECT_TRUE(same_settings(line.settings(), before));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, DeviceSerialWrite,
    testing::Values(
        SerialWriteCase{"LineEndIsCarriageReturnAlone", "COM1:", "\"Untitled\"\r0\r0\r0\r\" Hi\"\r"},
        SerialWriteCase{"LineFeedAfterItWhenAsked", "\"COM1:9600,N,8,1,LF\"", record_of_28_bytes},
        SerialWriteCase{"OptionsInLowerCaseWithEveryFlag", "\"com1:19200,e,7,2,lf,cs,rs\"", record_of_28_bytes},
        SerialWriteCase{"EmptyFramingKeepsTheDefaults", "\"COM1:,,,,LF\"", record_of_28_bytes},
        // Unquoted, the answer ends at the first comma: "COM1:9600".
        SerialWriteCase{"UnquotedOptionsEndAtTheFirstComma", "COM1:9600,N,8,1,LF",
                        "\"Untitled\"\r0\r0\r0\r\" Hi\"\r"}),
    [](const auto& tried) { return tried.param.name; });

// ---- Reading the text from a serial port ----

// Bytes are taken as they are waiting: the text ends when none is left. Each
// separator ends right after its comma, CR or closing quote.
TEST(DeviceSerialRead, FieldsComeFromTheBytesWaitingAtThePort) {
  ScratchDir dir("device-test");
  LineEnd line;
  line.make_raw();
  const termios before = line.settings();
  line.send("a,\"b,c\"d\r");
  host::DevicePaths devices;
  devices.serial_ports[0] = line.port_name();

  FakeConsole c(typed_lines({"", "1", "1", "COM1:", (dir / "out.txt").string()}), {80, 40});
  run(c, devices);
  EXPECT_EQ(rows_below(c, "File with Text:COM1:", 4), (std::vector<std::string>{"a", "b,c", "d", ""}));
  EXPECT_EQ(read_file(dir / "out.txt"), record("\"Untitled\"", "0", "0", "0", "\" ab,cd\""));
  EXPECT_TRUE(same_settings(line.settings(), before));
}

// ---- Serial ports that cannot be used ----

struct SerialFailureCase {
  std::string name;
  std::string port;         // COM1's path: "" the pseudo-terminal, else this path
  std::string text_file;    // "" a file holding 'Hi'
  std::string output;       // "" when the program ends before it asks
  std::string report;
};

void PrintTo(const SerialFailureCase& c, std::ostream* out) { *out << c.name; }

class DeviceSerialFailure : public testing::TestWithParam<SerialFailureCase> {};

TEST_P(DeviceSerialFailure, IsReportedAtTheOpen) {
  const SerialFailureCase& tried = GetParam();
  ScratchDir dir("device-test");
  write_file(dir / "in.txt", "Hi\r\n");
  write_file(dir / "plain", "");
  LineEnd line;
  host::DevicePaths devices;
  devices.serial_ports[0] = tried.port.empty() ? line.port_name() : (dir / tried.port).string();
  const termios before = line.settings();

  const std::string text_file = tried.text_file.empty() ? (dir / "in.txt").string() : tried.text_file;
  FakeConsole c(tried.output.empty() ? typed_lines({"", "1", "1", text_file})
                                     : typed_lines({"", "1", "1", text_file, tried.output}));
  run(c, devices);
  const int rows = static_cast<int>(c.rows().size());
  EXPECT_EQ(c.row(rows - 1), "");
  EXPECT_EQ(c.row(rows), tried.report);
  EXPECT_TRUE(same_settings(line.settings(), before));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, DeviceSerialFailure,
    testing::Values(
        SerialFailureCase{"MissingPortForTheRecord", "no-such-port", "", "COM1:", "Error 68 at pgm-ctr: 791"},
        SerialFailureCase{"MissingPortForTheText", "no-such-port", "COM1:", "", "Error 68 at pgm-ctr: 559"},
        SerialFailureCase{"APathThatIsNoTerminal", "plain", "", "COM1:", "Error 68 at pgm-ctr: 791"},
        SerialFailureCase{"OptionsThatDoNotParse", "", "", "COM1:abc", "Error 64 at pgm-ctr: 791"},
        SerialFailureCase{"SpeedThatNoPortHas", "", "", "COM1:12345", "Error 64 at pgm-ctr: 791"},
        SerialFailureCase{"FlagBeforeTheFraming", "", "", "\"COM1:LF,9600\"", "Error 64 at pgm-ctr: 791"},
        SerialFailureCase{"ParityThatNoPortHas", "", "", "\"COM1:9600,X\"", "Error 64 at pgm-ctr: 791"},
        SerialFailureCase{"ThePortForBothFiles", "", "COM1:", "COM1:", "Error 55 at pgm-ctr: 791"}),
    [](const auto& tried) { return tried.param.name; });

// ---- Printing the record ----

struct PrinterCase {
  std::string name;
  std::string title;
  std::string text_file;  // its bytes
  std::string output;     // the answer to "Save as:"
  std::size_t printer;    // 1 to 3: the one that prints
  std::string printed;
};

void PrintTo(const PrinterCase& c, std::ostream* out) { *out << c.name; }

class DevicePrinter : public testing::TestWithParam<PrinterCase> {};

// The dialogue's record reaches the printer named; the printer's line rules
// are the record file's tests.
TEST_P(DevicePrinter, PrintsTheRecordOnThePrinterNamed) {
  const PrinterCase& tried = GetParam();
  ScratchDir dir("device-test");
  write_file(dir / "in.txt", tried.text_file);
  host::DevicePaths devices;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto printer = dir / ("lp" + std::to_string(i + 1));
    write_file(printer, "");
    devices.printers[i] = printer.string();
  }

  FakeConsole c(typed_lines({tried.title, "1", "1", (dir / "in.txt").string(), tried.output}));
  run(c, devices);
  EXPECT_EQ(last_row(c), "Save as:" + tried.output);
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(read_file(dir / ("lp" + std::to_string(i))), i == tried.printer ? tried.printed : "")
        << "printer " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Printers, DevicePrinter,
    testing::Values(
        PrinterCase{"ShortLinesAsTheyAre", "", "Hi", "LPT1:", 1, record_of_28_bytes},
        PrinterCase{"AnythingAfterTheColonIsIgnored", "", "Hi", "lpt1:abc", 1, record_of_28_bytes},
        PrinterCase{"ThirdPrinter", "", "Hi", "LPT3:", 3, record_of_28_bytes}),
    [](const auto& tried) { return tried.param.name; });

struct PrinterFailureCase {
  std::string name;
  std::string path;  // printer 1
  std::string report;
};

void PrintTo(const PrinterFailureCase& c, std::ostream* out) { *out << c.name; }

class DevicePrinterFailure : public testing::TestWithParam<PrinterFailureCase> {};

// The printer is reached at the first piece, the title's quote.
TEST_P(DevicePrinterFailure, IsReportedAtTheFirstPiece) {
  ScratchDir dir("device-test");
  write_file(dir / "in.txt", "Hi\r\n");
  host::DevicePaths devices;
  devices.printers[0] = GetParam().path;

  FakeConsole c(typed_lines({"", "1", "1", (dir / "in.txt").string(), "LPT1:"}));
  run(c, devices);
  const int rows = static_cast<int>(c.rows().size());
  EXPECT_EQ(c.row(rows - 1), "");
  EXPECT_EQ(c.row(rows), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, DevicePrinterFailure,
    testing::Values(PrinterFailureCase{"NotThere", "/nonexistent-dir/lp0", "Error 24 at pgm-ctr: 809"},
                    PrinterFailureCase{"OutOfPaper", "/dev/full", "Error 27 at pgm-ctr: 809"}),
    [](const auto& tried) { return tried.param.name; });

}  // namespace
