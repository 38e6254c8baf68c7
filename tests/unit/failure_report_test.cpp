// Raising a failure, the pending failure, the report's row and the start-up
// refusals.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/failure_state.hpp"
#include "console/console.hpp"
#include "failure/program_end.hpp"
#include "failure/startup.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"
#include "files/os_request.hpp"
#include "main/program.hpp"
#include "record/record_file.hpp"
#include "text/text_collection.hpp"

namespace {

using fixtures::raised_by;
using fixtures::Raised;

struct ReportCase {
  const char* label;
  unsigned raised;           // the number given to raise_failure
  unsigned pending;          // recorded before, 0 for none
  unsigned position;         // the call site marked before the raise
  std::string row;           // the report as it stands on its row
  Raised state;              // the failure state afterwards
};

std::ostream& operator<<(std::ostream& out, const ReportCase& c) { return out << c.label; }

class Report : public testing::TestWithParam<ReportCase> {};

TEST_P(Report, ShowsTheNumberAndForAnOrdinaryFailureItsPosition) {
  const ReportCase& c = GetParam();
  fakes::FakeConsole console;
  files::Files files;
  const Raised raised = raised_by(console, files, [&] {
    console.console.clear_screen();
    if (c.pending != 0) base::record_pending_failure(static_cast<base::FailureNumber>(c.pending));
    base::mark_call_site(static_cast<base::CallSite>(c.position));
    base::raise_failure(static_cast<base::FailureNumber>(c.raised));
  });
  EXPECT_EQ(raised, c.state);
  EXPECT_EQ(base::failure_state().pending_failure, 0U);
  // The report starts with a line end, even from row 1, column 1.
  EXPECT_EQ(console.rows(), (std::vector<std::string>{"", c.row}));
  // Nothing follows the message, not even a line break.
  EXPECT_EQ(console.screen.cursor(), (base::Cell{2, static_cast<int>(c.row.size()) + 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Report,
    testing::Values(
        ReportCase{"Ordinary", 53, 0, 559, "Error 53 at pgm-ctr: 559", {53, 559}},
        ReportCase{"OneDigit", 6, 0, 286, "Error 6 at pgm-ctr: 286", {6, 286}},
        ReportCase{"LastOrdinary", 240, 0, 991, "Error 240 at pgm-ctr: 991", {240, 991}},
        ReportCase{"Internal", 242, 0, 559, "Error 242", {242, 0}},
        ReportCase{"FirstInternal", 241, 0, 800, "Error 241", {241, 0}},
        ReportCase{"LastInternal", 255, 0, 800, "Error 255", {255, 0}},
        ReportCase{"NoPositionMarked", 53, 0, 0, "Error 53", {53, 0}},
        ReportCase{"LargePosition", 61, 0, 65535, "Error 61 at pgm-ctr: 65535", {61, 65535}},
        // A pending failure wins over the raised number, at the raising call's position.
        ReportCase{"PendingWins", 61, 6, 970, "Error 6 at pgm-ctr: 970", {6, 970}},
        ReportCase{"PendingWinsOverInternal", 242, 6, 974, "Error 6 at pgm-ctr: 974", {6, 974}},
        ReportCase{"PendingInternalWins", 53, 242, 559, "Error 242", {242, 0}}),
    fixtures::ByLabel());

TEST(PendingFailure, TheFirstRecordedStays) {
  fakes::FakeConsole console;
  files::Files files;
  const Raised raised = raised_by(console, files, [&] {
    base::record_pending_failure(6);
    base::record_pending_failure(15);
    base::mark_call_site(430);
    base::check_pending_failure();
  });
  EXPECT_EQ(raised, (Raised{6, 430}));
  EXPECT_EQ(console.rows().back(), "Error 6 at pgm-ctr: 430");
}

TEST(PendingFailure, TheTestReturnsWhenNothingIsPending) {
  fakes::FakeConsole console;
  files::Files files;
  bool returned = false;
  const Raised raised = raised_by(console, files, [&] {
    base::mark_call_site(286);
    base::check_pending_failure();
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(raised, (Raised{0, 0}));
  EXPECT_TRUE(console.rows().empty());
}

// The report starts on a row of its own: after text it moves to the next row;
// at the start of a row (as after an answered prompt) it leaves one empty row.
TEST(Report, StartsWithExactlyOneLineEnd) {
  {
    fakes::FakeConsole console;
    files::Files files;
    raised_by(console, files, [&] {
      console.console.clear_screen();
      console.console.print_text("abc");
      base::mark_call_site(599);
      base::raise_failure(62);
    });
    EXPECT_EQ(console.rows(), (std::vector<std::string>{"abc", "Error 62 at pgm-ctr: 599"}));
  }
  {
    fakes::FakeConsole console;
    files::Files files;
    raised_by(console, files, [&] {
      console.console.clear_screen();
      console.console.print_line("abc");
      base::mark_call_site(599);
      base::raise_failure(62);
    });
    EXPECT_EQ(console.rows(), (std::vector<std::string>{"abc", "", "Error 62 at pgm-ctr: 599"}));
  }
}

TEST(Report, AtTheBottomOfTheOutputAreaScrollsAndLeavesTheLastRowAlone) {
  fakes::FakeConsole console({}, {40, 5});
  files::Files files;
  raised_by(console, files, [&] {
    console.console.clear_screen();
    for (const char* line : {"one", "two", "three", "four"}) console.console.print_line(line);
    base::mark_call_site(580);
    base::raise_failure(54);
  });
  EXPECT_EQ(console.row(1), "three");
  EXPECT_EQ(console.row(2), "four");
  EXPECT_EQ(console.row(3), "");
  EXPECT_EQ(console.row(4), "Error 54 at pgm-ctr: 580");
  EXPECT_EQ(console.row(5), "");
}

// An answered prompt leaves the cursor at the start of a row, so the report
// of a whole run comes after exactly one empty row.
TEST(Report, AfterAnAnsweredPromptComesAfterOneEmptyRow) {
  const fixtures::TempDir dir;
  fakes::FakeConsole c(dialogue::answers("missing.txt").keys());
  fixtures::run_program_on(c);
  const auto rows = c.rows();
  ASSERT_GE(rows.size(), 3U);
  EXPECT_EQ(rows[rows.size() - 3], "File with Text:missing.txt");
  EXPECT_EQ(rows[rows.size() - 2], "");
  EXPECT_EQ(rows[rows.size() - 1], "Error 53 at pgm-ctr: 559");
  EXPECT_EQ(fixtures::run_failure(), (Raised{53, 559}));
}

// Raising only records and throws: the entry draws the report once the
// raise has left the call, and nothing was closed on the way.
TEST(Raise, RecordsAndThrowsButNeitherDrawsNorCloses) {
  const fixtures::TempDir dir;
  fixtures::write_file("in.txt", "a\r\n");
  fakes::FakeConsole console;
  files::Files files;
  std::vector<std::string> rows_at_raise = {"not seen"};
  bool open_at_raise = false;
  const Raised raised = raised_by(console, files, [&] {
    console.console.clear_screen();
    text::open_text_file(files, "in.txt", 1);
    base::mark_call_site(580);
    try {
      base::raise_failure(62);
    } catch (const base::FailureRaised&) {
      rows_at_raise = console.rows();
      open_at_raise = files.find_open_file(1) != nullptr;
      throw;
    }
  });
  EXPECT_EQ(raised, (Raised{62, 580}));
  EXPECT_TRUE(rows_at_raise.empty());
  EXPECT_TRUE(open_at_raise);
  EXPECT_EQ(console.rows(), (std::vector<std::string>{"", "Error 62 at pgm-ctr: 580"}));
}

// A failure met once a report has been made is not reported again.
TEST(Report, OnlyOneReportIsMade) {
  fakes::FakeConsole console;
  files::Files files;
  const Raised raised = raised_by(console, files, [&] {
    console.console.clear_screen();
    base::mark_call_site(559);
    try {
      base::raise_failure(53);
    } catch (const base::FailureRaised&) {
    }
    base::mark_call_site(991);
    base::raise_failure(61);
  });
  EXPECT_EQ(raised, (Raised{53, 559}));
  EXPECT_EQ(console.rows(), (std::vector<std::string>{"", "Error 53 at pgm-ctr: 559"}));
}

// Program end closes the newest file first; a close that is refused then is
// not reported, and the end goes on, leaving the rest to the system.
TEST(ProgramEnd, ARefusedCloseIsNotReportedAndStopsTheClosing) {
  const fixtures::TempDir dir;
  fixtures::write_file("in.txt", "a,b\r\n");
  fakes::FakeConsole console;
  files::Files files;
  bool text_file_left = false;
  bool record_file_left = true;
  const Raised raised = raised_by(console, files, [&] {
    console.console.clear_screen();
    text::open_text_file(files, "in.txt", 1);
    record::open_record_file(files, "out.txt", 2);
    files.gateway.fail_os_request(1, EIO);  // the cut at the record file's close
    failure::end_program(files);
    text_file_left = files.find_open_file(1) != nullptr;
    record_file_left = files.find_open_file(2) != nullptr;
  });
  EXPECT_EQ(raised, (Raised{0, 0}));
  EXPECT_TRUE(console.rows().empty());
  EXPECT_FALSE(record_file_left);
  EXPECT_TRUE(text_file_left);
}

struct StartupCase {
  const char* label;
  int kernel_major;
  std::optional<std::uint64_t> room;
  std::optional<std::string> refusal;
  std::optional<std::uint64_t> stack = std::nullopt;
};

std::ostream& operator<<(std::ostream& out, const StartupCase& c) { return out << c.label; }

class Startup : public testing::TestWithParam<StartupCase> {};

TEST_P(Startup, RefusesAnOldSystemFirstThenTooLittleRoomOrStack) {
  const auto refusal = failure::startup_refusal(GetParam().kernel_major, GetParam().room, GetParam().stack);
  ASSERT_EQ(refusal.has_value(), GetParam().refusal.has_value());
  if (refusal) {
    EXPECT_EQ(std::string(*refusal), *GetParam().refusal);
  }
}

constexpr std::uint64_t stack_needed = failure::stack_limit_needed;

INSTANTIATE_TEST_SUITE_P(
    Seams, Startup,
    testing::Values(StartupCase{"Version0", 0, std::nullopt, "Requires DOS 2/3.XX"},
                    StartupCase{"Version1", 1, std::nullopt, "Requires DOS 2/3.XX"},
                    StartupCase{"VersionBeforeRoom", 1, 10, "Requires DOS 2/3.XX"},
                    StartupCase{"VersionBeforeStack", 1, std::nullopt, "Requires DOS 2/3.XX", 10},
                    StartupCase{"Version2Runs", 2, std::nullopt, std::nullopt},
                    StartupCase{"Version6Runs", 6, std::nullopt, std::nullopt},
                    StartupCase{"NoRoom", 6, 0, "Program too big"},
                    StartupCase{"OneByteShort", 6, 88527, "Program too big"},
                    StartupCase{"ExactlyEnough", 6, 88528, std::nullopt},
                    StartupCase{"Plenty", 6, std::uint64_t{1} << 40, std::nullopt},
                    StartupCase{"StackOneByteShort", 6, std::nullopt, "Program too big", stack_needed - 1},
                    StartupCase{"StackShortWithRoomEnough", 6, 88528, "Program too big", stack_needed - 1},
                    StartupCase{"StackExactlyEnough", 6, 88528, std::nullopt, stack_needed},
                    StartupCase{"StackOfAUsualShell", 6, std::nullopt, std::nullopt, 8 << 20}),
    fixtures::ByLabel());

}  // namespace
