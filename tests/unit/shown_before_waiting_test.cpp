// What the dialogue has drawn is shown before the program waits for a file or
// a device: every request that may wait runs the run's step before waiting,
// which on the terminal writes out what the console drew. Here the step
// takes down the rows the console holds at that moment.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogue.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "host/device_paths.hpp"
#include "main/program.hpp"
#include "main/run.hpp"

namespace {

using Rows = std::vector<std::string>;

// The rows below the text file's question, at each wait of a whole run that
// reads `text_file` and saves as `output`.
std::vector<Rows> rows_at_each_wait(const std::string& text_file, const std::string& output,
                                    const host::DevicePaths& devices = {}) {
  fakes::FakeConsole c(dialogue::answers(text_file, output).keys());
  main_sequence::Run run{host::ClosedAtStart{}, host::SignalHandling::Ends::files_and_terminal};
  run.files.devices = devices;
  run.use_console(&c.console);
  std::vector<Rows> shown;
  run.files.gateway.set_before_waiting([&] {
    const Rows rows = c.rows();
    const auto question = std::find(rows.begin(), rows.end(), dialogue::text_file_prompt + text_file);
    shown.emplace_back(question == rows.end() ? rows.end() : question + 1, rows.end());
  });
  main_sequence::run_program(run);
  EXPECT_EQ(fixtures::run_failure(), fixtures::Raised{});
  EXPECT_TRUE(c.keyboard.all_taken());
  return shown;
}

// The rows below the text file's question once the record is asked for.
Rows rows_through_save_as(const std::string& output) {
  return {"a", "b", "", dialogue::advice_first_row, dialogue::advice_second_row, "", dialogue::output_prompt + output};
}

// The record's pieces and line ends for the text "a,b": the title's quotes
// and text and its line end, the three numbers and theirs, the collected
// text's quotes and text and its line end.
constexpr std::size_t record_writes = 4 + 3 * 2 + 4;

// The text file's open may wait (a FIFO without a writer); a disk file's
// reads and a disk record's writes never do.
TEST(ShownBeforeWaiting, TheTextFilesOpen) {
  const fixtures::TempDir dir;
  fixtures::write_file("text.txt", "a,b\r\n");
  EXPECT_EQ(rows_at_each_wait("text.txt", "out.txt"), (std::vector<Rows>{{}}));
}

// A stream's reads wait for its writer: before the read that finds the end,
// the fields read from the bytes before it are shown.
TEST(ShownBeforeWaiting, EachReadOfAFifo) {
  const fixtures::TempDir dir;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::vector<Rows> shown;
  {
    // In one write: the first read takes it whole.
    const fixtures::FifoWriter writer("fifo", "a,b\r\n");
    shown = rows_at_each_wait("fifo", "out.txt");
  }
  EXPECT_EQ(shown, (std::vector<Rows>{{}, {}, {"a", "b"}}));
}

// A character device is read a byte at a time, each read a wait.
TEST(ShownBeforeWaiting, TheReadOfADevice) {
  const fixtures::TempDir dir;
  EXPECT_EQ(rows_at_each_wait("/dev/null", "out.txt"), (std::vector<Rows>{{}, {}}));
}

// Each write of the record to a device may wait, and so may a printer's open.
TEST(ShownBeforeWaiting, EachWriteOfTheRecordToADevice) {
  const fixtures::TempDir dir;
  fixtures::write_file("text.txt", "a,b\r\n");
  std::vector<Rows> expected(1 + record_writes, rows_through_save_as("/dev/null"));
  expected.front() = {};
  EXPECT_EQ(rows_at_each_wait("text.txt", "/dev/null"), expected);

  host::DevicePaths devices;
  devices.printers[0] = dir.path("printer");
  fixtures::write_file(devices.printers[0], "");
  expected.assign(1 + 1 + record_writes, rows_through_save_as("LPT1:"));
  expected.front() = {};
  EXPECT_EQ(rows_at_each_wait("text.txt", "LPT1:", devices), expected);
}

}  // namespace
