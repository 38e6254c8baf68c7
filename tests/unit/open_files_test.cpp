// The list of open files: numbers in use, failed opens that leave the number
// free, closing newest first, and the operations on numbers that are not open.

#include "files/open_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "failure/program_end.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/os_request.hpp"
#include "record/record_file.hpp"
#include "text/text_collection.hpp"

namespace {

using fixtures::raised_by;
using fixtures::Raised;

// Fields read only to be dropped.
class NoFields final : public text::FieldSink {
 public:
  void take(std::string_view) override {}
  void end_field() override {}
};

// Checks around each test that the list is empty and that no descriptor has leaked. Tests leave
// files open inside raised_by and use the same numbers in the next round, so they count on the
// list being empty again once raised_by returns; whatever must be seen before that is stored in
// flags from inside the lambda.
class OpenFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.no_files_open());
    // WritingToTheTextFileIs54 compares the file with these same bytes, so the two must change
    // together.
    fixtures::write_file("in.txt", "a,b\r\n");
    // Counted last, so descriptors the fixture itself holds are part of the baseline.
    descriptors_ = fixtures::open_descriptor_count();
  }
  void TearDown() override {
    EXPECT_TRUE(files.no_files_open());
    EXPECT_EQ(fixtures::open_descriptor_count(), descriptors_) << "a descriptor was left open";
  }

  // Declared before files and so destroyed after it: the directory outlives the list of files
  // opened in it. Relative names such as in.txt resolve here.
  fixtures::TempDir dir_;
  fakes::FakeConsole console_;
  files::Files files;
  int descriptors_ = 0;
};

// With two files open, program end closes the newer first. A refusal of the
// first close stops the closing, which shows which file that was.
TEST_F(OpenFiles, ProgramEndClosesTheNewestFirst) {
  struct Order {
    bool text_file_first;
    bool text_file_left;  // after the first close was refused
  };
  for (const Order order : {Order{true, true}, Order{false, false}}) {
    // Both start false, so a raise before they are set fails an expectation in either order: the
    // text file must be left in the first round, the record file in the second.
    bool text_file_left = false;
    bool record_file_left = false;
    raised_by(console_, files, [&] {
      if (order.text_file_first) {
        text::open_text_file(files, "in.txt", 1);
        record::open_record_file(files, "out.txt", 2);
      } else {
        record::open_record_file(files, "out.txt", 2);
        text::open_text_file(files, "in.txt", 1);
      }
      // Armed after the two opens, because the count runs from the arming: request 1 is then the
      // first close. With the text file opened first, the record file's close is refused, it is
      // gone from the list, and the text file remains.
      files.gateway.fail_os_request(1, EIO);
      // Returns even though a close was refused; otherwise the flags below would stay false.
      failure::end_program(files);
      text_file_left = files.find_open_file(1) != nullptr;
      record_file_left = files.find_open_file(2) != nullptr;
    });
    EXPECT_EQ(text_file_left, order.text_file_left) << "text file opened first: " << order.text_file_first;
    EXPECT_NE(record_file_left, order.text_file_left) << "text file opened first: " << order.text_file_first;
  }
}

TEST_F(OpenFiles, ProgramEndClosesEveryFileStillOpen) {
  bool empty_after = false;
  const Raised raised = raised_by(console_, files, [&] {
    text::open_text_file(files, "in.txt", 1);
    record::open_record_file(files, "out.txt", 2);
    failure::end_program(files);
    // Read right after end_program, since the list is empty after raised_by in any case.
    empty_after = files.no_files_open();
  });
  EXPECT_EQ(raised, (Raised{}));
  EXPECT_TRUE(empty_after);
}

struct FailedOpen {
  // Becomes part of the test's name through ByLabel, so it must be unique and use just letters,
  // digits and underscores.
  const char* label;
  std::string name;
  bool for_writing;
  unsigned failure;
  unsigned requests;  // made by the open
};

std::ostream& operator<<(std::ostream& out, const FailedOpen& c) { return out << c.label; }

// Takes WithParamInterface rather than TestWithParam, which would bring in a second testing::Test
// base beside the one of OpenFiles.
class FailedOpenLeavesTheNumberFree : public OpenFiles, public testing::WithParamInterface<FailedOpen> {};

TEST_P(FailedOpenLeavesTheNumberFree, SoTheSameNumberOpensAfterwards) {
  std::filesystem::create_directory("adir");
  const FailedOpen& c = GetParam();
  const files::FileNumber number = c.for_writing ? 2 : 1;
  // Starts true, so an open that raises nothing fails the check below.
  bool left_behind = true;
  unsigned requests = 0;
  const unsigned before = files.gateway.os_requests_made();
  const Raised failed = raised_by(
      console_, files,
      [&] {
        // Looks at the list and the request count while the failure is on its way, then throws it
        // on: swallowed here, it would reach raised_by as no failure at all.
        try {
          if (c.for_writing) {
            record::open_record_file(files, c.name, number);
          } else {
            text::open_text_file(files, c.name, number);
          }
        } catch (const base::FailureRaised&) {
          left_behind = files.find_open_file(number) != nullptr;
          requests = files.gateway.os_requests_made() - before;
          throw;
        }
      },
      559);
  EXPECT_EQ(failed, (Raised{c.failure, 559}));
  EXPECT_FALSE(left_behind);
  EXPECT_EQ(requests, c.requests);

  bool opened = false;
  const Raised again = raised_by(console_, files, [&] {
    // The failed number is used again with a good name; a leftover entry would give 55 here.
    if (c.for_writing) {
      record::open_record_file(files, "out.txt", number);
    } else {
      text::open_text_file(files, "in.txt", number);
    }
    opened = files.find_open_file(number) != nullptr;
    files.close_file(number);
  });
  EXPECT_EQ(again, (Raised{}));
  EXPECT_TRUE(opened);
}

// The request count tells how far an open got: 0 means refused from the name alone, 1 at the
// system's open, 2 at the create, 4 at the first read, as for adir, which opens but gives no
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Opens, FailedOpenLeavesTheNumberFree,
    testing::Values(FailedOpen{"MissingFile", "missing.txt", false, 53, 1},
                    FailedOpen{"MissingDirectory", "nodir/in.txt", false, 76, 1},
                    // Opened, then its first block cannot be read.
                    FailedOpen{"Directory", "adir", false, 75, 4},
                    FailedOpen{"Wildcard", "*.txt", false, 64, 0},
                    FailedOpen{"ScreenForReading", "scrn:", false, 54, 0},
                    FailedOpen{"PrinterForReading", "LPT2:", false, 54, 0},
                    FailedOpen{"KeyboardForWriting", "kybd:", true, 54, 0},
                    FailedOpen{"DirectoryForWriting", "adir", true, 75, 1},
                    // The open finds no file; the create finds no directory.
                    FailedOpen{"MissingDirectoryForWriting", "nodir/out.txt", true, 76, 2},
                    FailedOpen{"BadSerialOptions", "COM1:9601", true, 64, 0}),
    fixtures::ByLabel());

// A failed step after the file was opened gives its handle back too.
TEST_F(OpenFiles, ARefusalAfterTheFileOpenedLeavesNoEntryAndNoHandle) {
  // Requests of a text open: open, device information, seek, first read.
  for (unsigned request = 2; request <= 4; ++request) {
    const Raised raised = raised_by(console_, files, [&] {
      files.gateway.fail_os_request(request, EIO);
      text::open_text_file(files, "in.txt", 1);
    });
    EXPECT_EQ(raised.number, 57U) << "request " << request;
    EXPECT_TRUE(files.no_files_open());
    EXPECT_EQ(fixtures::open_descriptor_count(), descriptors_) << "request " << request;
  }
  // Requests of a record open: open (refused: no file), create; of an open
  // of a record that holds bytes: open, device information, cut.
  for (const bool existing : {false, true}) {
    // For a missing file just request 2 is refused, as the open, request 1, fails by itself; for
    // an existing file requests 1, 2 and 3 are refused in turn.
    for (unsigned request = existing ? 1 : 2; request <= (existing ? 3 : 2); ++request) {
      // Gives each round the same start; removing a file that is not there raises nothing.
      std::filesystem::remove("new.txt");
      if (existing) fixtures::write_file("new.txt", "an earlier record");
      const Raised raised = raised_by(console_, files, [&] {
        files.gateway.fail_os_request(request, EIO);
        record::open_record_file(files, "new.txt", 2);
      });
      EXPECT_EQ(raised.number, 57U) << "request " << request << (existing ? " of an existing record" : "");
      EXPECT_EQ(fixtures::open_descriptor_count(), descriptors_) << "request " << request;
    }
  }
}

TEST_F(OpenFiles, ANumberOpenAlreadyIs55BeforeTheSystemIsAsked) {
  for (const bool second_for_writing : {false, true}) {
    // A count no open here reaches, so it shows when nothing was raised.
    unsigned requests_for_second = 99;
    const Raised raised = raised_by(
        console_, files,
        [&] {
          // Stays outside the try and before the count, so its own requests are not charged to the
          // second open.
          text::open_text_file(files, "in.txt", 1);
          const unsigned before = files.gateway.os_requests_made();
          try {
            if (second_for_writing) {
              record::open_record_file(files, "out.txt", 1);
            } else {
              text::open_text_file(files, "in.txt", 1);
            }
          } catch (const base::FailureRaised&) {
            requests_for_second = files.gateway.os_requests_made() - before;
            throw;
          }
        },
        559);
    EXPECT_EQ(raised, (Raised{55, 559}));
    EXPECT_EQ(requests_for_second, 0U);
  }
  EXPECT_FALSE(fixtures::read_file("out.txt").has_value());

  // The name is prepared before the number is looked up.
  const Raised bad_name = raised_by(
      console_, files,
      [&] {
        text::open_text_file(files, "in.txt", 1);
        text::open_text_file(files, "*.txt", 1);
      },
      559);
  EXPECT_EQ(bad_name, (Raised{64, 559}));
}

TEST_F(OpenFiles, OperationsOnANumberNotOpenAre52) {
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"text_at_end", [&] { text::text_at_end(files, 1); }},
      {"read_field", [&] { NoFields none; text::read_field(files, 1, none); }},
      {"write_text_item", [&] { record::write_text_item(files, 2, "x"); }},
      {"write_number_item", [&] { record::write_number_item(files, 2, 1); }},
      {"end_record_line", [&] { record::end_record_line(files, 2); }},
  };
  for (const auto& [name, operation] : operations) {
    EXPECT_EQ(raised_by(console_, files, operation, 580), (Raised{52, 580})) << name;
  }
}

TEST_F(OpenFiles, WritingToTheTextFileIs54) {
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"write_text_item", [&] { record::write_text_item(files, 1, "x"); }},
      {"write_number_item", [&] { record::write_number_item(files, 1, 1); }},
      {"end_record_line", [&] { record::end_record_line(files, 1); }},
  };
  for (const auto& [name, operation] : operations) {
    const Raised raised = raised_by(
        console_, files,
        [&] {
          // Opened anew for each operation, since the raise ends the round and the list is emptied
          // after it.
          text::open_text_file(files, "in.txt", 1);
          operation();
        },
        809);
    EXPECT_EQ(raised, (Raised{54, 809})) << name;
  }
  EXPECT_EQ(*fixtures::read_file("in.txt"), "a,b\r\n");
}

TEST_F(OpenFiles, ReadingTheRecordFileIs54) {
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"text_at_end", [&] { text::text_at_end(files, 2); }},
      {"read_field", [&] { NoFields none; text::read_field(files, 2, none); }},
  };
  for (const auto& [name, operation] : operations) {
    const Raised raised = raised_by(
        console_, files,
        [&] {
          record::open_record_file(files, "out.txt", 2);
          operation();
        },
        580);
    EXPECT_EQ(raised, (Raised{54, 580})) << name;
  }
}

TEST_F(OpenFiles, ClosingANumberNotOpenDoesNothing) {
  const unsigned before = files.gateway.os_requests_made();
  const Raised raised = raised_by(console_, files, [&] {
    text::close_text_file(files, 1);
    record::close_record_file(files, 2);
    files.close_file(-1);
    files.close_all_files();
  });
  EXPECT_EQ(raised, (Raised{}));
  EXPECT_EQ(files.gateway.os_requests_made(), before);
}

// A refused close is raised once the file is out of the list: program end
// does not try it again.
TEST_F(OpenFiles, ARefusedCloseIsRaisedWithTheFileOutOfTheList) {
  struct CloseCase {
    unsigned request;  // of the close
    int error;
    unsigned failure;
  };
  // A close is judged like a write to disk: ENOSPC gives 61 here, where the same error on an open
  // gives 75.
  for (const CloseCase c : {CloseCase{1, EIO, 57}, CloseCase{1, EROFS, 70}, CloseCase{1, ENOSPC, 61}}) {
    unsigned requests = 0;
    const Raised raised = raised_by(
        console_, files,
        [&] {
          record::open_record_file(files, "out.txt", 2);
          const unsigned before = files.gateway.os_requests_made();
          files.gateway.fail_os_request(c.request, c.error);
          try {
            record::close_record_file(files, 2);
          } catch (const base::FailureRaised&) {
            requests = files.gateway.os_requests_made() - before;
            throw;
          }
        },
        991);
    EXPECT_EQ(raised, (Raised{c.failure, 991})) << "request " << c.request;
    // Counted as one although it was refused, since the injector counts refused requests too; a
    // second try would make 2.
    EXPECT_EQ(requests, 1U) << "request " << c.request;
  }
  const Raised text_close = raised_by(
      console_, files,
      [&] {
        text::open_text_file(files, "in.txt", 1);
        files.gateway.fail_os_request(1, EIO);
        text::close_text_file(files, 1);
      },
      984);
  EXPECT_EQ(text_close, (Raised{57, 984}));
}

// The serial ports: a missing port is 68, a port already open in the program
// is 55; neither leaves an entry.
TEST_F(OpenFiles, SerialPortsThatCannotBeOpened) {
  // Index 0 is COM1. The path leads nowhere, so the open finds no file, and for a serial port that
  // is 68 rather than 53.
  files.devices.serial_ports[0] = dir_.path("no-such-port");
  files.devices.serial_ports[1] = dir_.path("in.txt");  // not a terminal
  EXPECT_EQ(raised_by(
                console_, files, [&] { text::open_text_file(files, "COM1:", 1); }, 559),
            (Raised{68, 559}));
  // in.txt exists but is no terminal, which for a serial port is 68 as well; the lower-case name
  // shows that case does not matter.
  EXPECT_EQ(raised_by(
                console_, files, [&] { record::open_record_file(files, "com2:", 2); }, 791),
            (Raised{68, 791}));

  // A pseudo-terminal serves as a port that really opens. O_NOCTTY keeps it from becoming the
  // controlling terminal, and the master is closed at the end of the test, before TearDown counts
  // descriptors.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  // grantpt and unlockpt must come before the other end, named by ptsname, can be opened.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  files.devices.serial_ports[2] = ::ptsname(master);
  bool port_left = true;
  const Raised twice = raised_by(
      console_, files,
      [&] {
        text::open_text_file(files, "COM3:", 1);
        try {
          // Another number and other options, but the same port: the 55 comes from the port being
          // open, not from the number.
          record::open_record_file(files, "COM3:LF", 2);
        } catch (const base::FailureRaised&) {
          port_left = files.find_open_file(2) != nullptr;
          throw;
        }
      },
      791);
  EXPECT_EQ(twice, (Raised{55, 791}));
  EXPECT_FALSE(port_left);
  ::close(master);
}

}  // namespace
