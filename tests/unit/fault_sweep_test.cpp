// Fault sweeps over whole runs: request 1 is refused, then request 2, and so
// on, until a run makes all its requests and completes. Each refused run must
// report the failure of that request at the call site that made it, leave
// exactly a prefix of the correct record behind, and close every file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure_state.hpp"
#include "console/console.hpp"
#include "failure/program_end.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"
#include "files/os_request.hpp"
#include "main/console_conversation.hpp"
#include "main/main_sequence.hpp"
#include "text/text_reader.hpp"

namespace {

using fixtures::Raised;

// What a run left behind, seen by the program's entry before the system
// would drop what is still open.
struct Outcome {
  Raised failure;
  bool list_empty = false;
  int descriptors = 0;
  std::vector<std::string> rows;
  unsigned requests = 0;  // made through the run's gateway
};

// The screen is large enough that nothing scrolls away.
Outcome run_entry(const std::string& keys, unsigned refused_request, int error, base::Size screen = {80, 60}) {
  fakes::FakeConsole c(keys, screen);
  files::Files files;
  files.screen = &c.screen;
  Outcome outcome;
  {
    base::reset_failure_state();
    files.gateway.fail_os_request(refused_request, error);
    main_sequence::ConsoleConversation dialogue(c.console);
    main_sequence::Book book;
    try {
      main_sequence::run_main_sequence(files, dialogue, book);
    } catch (const base::FailureRaised&) {
      failure::print_failure_report(c.console);
    }
    failure::end_program(files);
  }
  outcome.failure = fixtures::run_failure();
  outcome.list_empty = files.no_files_open();
  outcome.descriptors = fixtures::open_descriptor_count();
  outcome.rows = c.rows();
  outcome.requests = files.gateway.os_requests_made();
  files.release_remaining_files();
  return outcome;
}

enum class Kind { other, write, close };

// One request of the run: where the main sequence stands when it is made.
struct Request {
  unsigned position;
  Kind kind;
};

std::vector<Request> repeated(unsigned position, Kind kind, int count) {
  return std::vector<Request>(static_cast<std::size_t>(count), Request{position, kind});
}

void append(std::vector<Request>& to, const std::vector<Request>& more) { to.insert(to.end(), more.begin(), more.end()); }

// The failure number a refused request of this kind gives for the errno.
// No room is a full disk where the record's bytes go to the disk: its writes,
// and its cut and close, where a file system may report it last.
unsigned failure_for(const Request& request, int error) {
  if (error == EIO) return 57;
  if (error == ENOSPC) return request.kind == Kind::write || request.position == 991 ? 61 : 75;
  ADD_FAILURE() << "no expectation for errno " << error;
  return 0;
}

// A typical run: a text file of a few lines, an intro program, a record file
// on the disk.
class TypicalRun : public testing::Test {
 protected:
  const std::string text = "Once upon a time,\r\nthere was a book\r\n\"that said, \"\"hi\"\r\n";
  const std::string collected = " Once upon a timethere was a bookthat said, hi";
  const std::vector<std::string> record_pieces = {
      "\"", "Untitled", "\"", "\r\n", "\"", "intro()", "\"", "\r\n", "1", "\r\n", "0", "\r\n",
      "\"", collected, "\"", "\r\n"};

  std::string keys() const {
    dialogue::Answers answers = dialogue::answers("text.txt", "book.txt");
    answers.intro = "2";
    answers.intro_name = "intro()";
    return answers.keys();
  }

  // Every request of the run, in order.
  static std::vector<Request> requests() {
    std::vector<Request> all;
    append(all, repeated(559, Kind::other, 4));  // open, device information, seek, first block
    append(all, repeated(580, Kind::other, 1));  // the next block, where the first read ended: none left
    append(all, repeated(791, Kind::other, 2));  // open (no file), create
    for (const unsigned item : {809U, 846U}) {   // the title and the intro name: three pieces and a line end
      append(all, repeated(item, Kind::write, 3));
      append(all, repeated(item + 4, Kind::write, 1));
    }
    for (const unsigned item : {868U, 945U}) {   // the intro choice and the style: digits and a line end
      append(all, repeated(item, Kind::write, 1));
      append(all, repeated(item + 4, Kind::write, 1));
    }
    append(all, repeated(970, Kind::write, 3));  // the collected text
    append(all, repeated(974, Kind::write, 1));
    append(all, repeated(984, Kind::close, 1));  // the text file's close
    append(all, repeated(991, Kind::close, 1));  // the record file's close
    return all;
  }

  // The record file once this many requests of the run went through.
  std::optional<std::string> record_after(std::size_t requests_through) const {
    constexpr std::size_t created_by = 7;   // the create
    constexpr std::size_t first_write = 7;  // requests before the first piece
    if (requests_through < created_by) return std::nullopt;
    std::string written;
    for (std::size_t i = first_write; i < requests_through && i - first_write < record_pieces.size(); ++i) {
      written += record_pieces[i - first_write];
    }
    return written;
  }
};

class WholeRunSweep : public TypicalRun, public testing::WithParamInterface<int> {};

TEST_F(TypicalRun, TheCleanRunMakesTheListedRequests) {
  const fixtures::TempDir dir;
  fixtures::write_file("text.txt", text);
  const Outcome clean = run_entry(keys(), 0, 0);
  EXPECT_EQ(clean.failure, (Raised{}));
  EXPECT_EQ(clean.requests, requests().size());
  std::string record;
  for (const auto& piece : record_pieces) record += piece;
  EXPECT_EQ(fixtures::read_file("book.txt"), record);
}

TEST_P(WholeRunSweep, EveryRefusedRequestIsReportedAndLeavesARecordPrefix) {
  const int error = GetParam();
  const auto expected = requests();
  std::string full_record;
  for (const auto& piece : record_pieces) full_record += piece;

  unsigned n = 1;
  for (;; ++n) {
    SCOPED_TRACE("request " + std::to_string(n) + " refused");
    const fixtures::TempDir dir;
    fixtures::write_file("text.txt", text);
    const int descriptors = fixtures::open_descriptor_count();

    const Outcome outcome = run_entry(keys(), n, error);
    EXPECT_TRUE(outcome.list_empty);
    EXPECT_EQ(fixtures::read_file("text.txt"), text);
    if (outcome.failure == Raised{}) {
      // The refused request was never reached: the run completed.
      EXPECT_EQ(fixtures::read_file("book.txt"), full_record);
      EXPECT_EQ(outcome.descriptors, descriptors);
      break;
    }
    if (n > expected.size()) {
      ADD_FAILURE() << "more requests than listed, this one at " << outcome.failure.position;
      break;
    }
    const Request& request = expected[n - 1];
    EXPECT_EQ(outcome.failure, (Raised{failure_for(request, error), request.position}));
    ASSERT_FALSE(outcome.rows.empty());
    EXPECT_EQ(outcome.rows.back(), fixtures::report_row(outcome.failure));
    EXPECT_EQ(fixtures::read_file("book.txt"), record_after(n - 1));

    // A refused close still gives the handle back, as on Linux.
    EXPECT_EQ(outcome.descriptors, descriptors) << "a file was left open";
  }
  EXPECT_EQ(n - 1, expected.size()) << "requests made by the run";
}

INSTANTIATE_TEST_SUITE_P(Errors, WholeRunSweep, testing::Values(EIO, ENOSPC),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(param.param == EIO ? "EIO" : "ENOSPC");
                         });

// The text reading alone: a file of several reads ahead, read with the record
// going to the null device, which makes no request. Every open, seek, read
// and the close are refused in turn.
TEST(TextReadingSweep, EveryRefusedReadIsReportedAfterTheFieldsBeforeIt) {
  constexpr std::size_t read_size = text::BlockReader::read_ahead_size;
  // Lines of 1 KiB, mostly of TABs (dropped), so that the fields fit the text
  // limit and a row of the screen.
  constexpr std::size_t line_length = 1024;
  const base::Size screen{120, 3 * static_cast<int>(read_size / line_length) + 40};
  std::string text;
  for (int i = 0; text.size() <= 3 * read_size; ++i) {
    const std::string start = "line " + std::to_string(i) + " " + std::string(20, static_cast<char>('a' + i % 26));
    text += start + std::string(line_length - 2 - start.size(), '\t') + "\r\n";
    if (text.size() == read_size) text += "x,";  // a field ends where the second read starts, none where the third does
  }
  ASSERT_EQ(text.find("x,"), read_size);
  ASSERT_GT(text.size(), 3U * read_size);
  std::set<unsigned> refill_positions;
  const std::string keys = dialogue::answers("text.txt", "NULL:").keys();

  const auto rows_after_prompt = [](const std::vector<std::string>& rows) {
    const auto prompt = std::find(rows.begin(), rows.end(), "File with Text:text.txt");
    return prompt == rows.end() ? std::vector<std::string>{} : std::vector<std::string>(prompt + 1, rows.end());
  };

  std::vector<std::string> clean_rows;
  unsigned clean_requests = 0;
  {
    const fixtures::TempDir dir;
    fixtures::write_file("text.txt", text);
    const Outcome clean = run_entry(keys, 0, 0, screen);
    clean_requests = clean.requests;
    ASSERT_EQ(clean.failure, (Raised{}));
    clean_rows = rows_after_prompt(clean.rows);
  }
  // Four to open, one for each further read and the empty one (each where
  // the last one ended, so with no seek), and the close.
  const unsigned reads_after_the_first = static_cast<unsigned>(text.size() / read_size);
  EXPECT_EQ(clean_requests, 4U + (reads_after_the_first + 1U) + 1U);

  // Where each field ends in the file, its separator included: after each
  // comma and each line end.
  std::vector<std::size_t> field_ends;
  for (std::size_t at = text.find_first_of(",\n"); at != std::string::npos; at = text.find_first_of(",\n", at + 1)) {
    field_ends.push_back(at + 1);
  }

  for (unsigned n = 1; n <= clean_requests + 1; ++n) {
    SCOPED_TRACE("request " + std::to_string(n) + " refused");
    const fixtures::TempDir dir;
    fixtures::write_file("text.txt", text);
    const int descriptors = fixtures::open_descriptor_count();
    const Outcome outcome = run_entry(keys, n, EIO, screen);
    const auto rows = rows_after_prompt(outcome.rows);
    EXPECT_TRUE(outcome.list_empty);
    if (n == clean_requests + 1) {
      EXPECT_EQ(outcome.failure, (Raised{}));
      EXPECT_EQ(rows, clean_rows);
      EXPECT_EQ(outcome.descriptors, descriptors);
      break;
    }
    const bool opening = n <= 4;
    const bool closing = n == clean_requests;
    if (opening) {
      EXPECT_EQ(outcome.failure, (Raised{57, 559}));
    } else if (closing) {
      EXPECT_EQ(outcome.failure, (Raised{57, 984}));
    }
    // The fields read before the refusal were echoed, and nothing else.
    ASSERT_GE(rows.size(), 2U);
    EXPECT_EQ(rows.back(), fixtures::report_row(outcome.failure));
    EXPECT_EQ(rows[rows.size() - 2], "");
    const std::vector<std::string> echoed(rows.begin(), rows.end() - 2);
    ASSERT_LE(echoed.size(), clean_rows.size());
    EXPECT_TRUE(std::equal(echoed.begin(), echoed.end(), clean_rows.begin()));
    if (!opening && !closing) {
      // The read that starts here: the fields that end before it were
      // echoed. It is the end test's when a field ends right there, the field
      // reading's when a field runs on into the bytes it reads.
      const std::size_t read_start = std::min<std::size_t>(read_size * (n - 4), text.size());
      const auto ended = static_cast<std::size_t>(
          std::count_if(field_ends.begin(), field_ends.end(), [&](std::size_t end) { return end <= read_start; }));
      const bool at_a_field_end = std::find(field_ends.begin(), field_ends.end(), read_start) != field_ends.end();
      EXPECT_EQ(outcome.failure, (Raised{57, at_a_field_end ? 580U : 599U}));
      refill_positions.insert(outcome.failure.position);
      EXPECT_EQ(echoed.size(), ended);
    }
    EXPECT_EQ(outcome.descriptors, descriptors) << "a file was left open";
  }
  EXPECT_EQ(refill_positions, (std::set<unsigned>{580, 599}));
}

}  // namespace
