// The system's errors: each errno sorted into its condition, and the one
// table that gives a condition its failure number for each kind of target.

#include "files/os_errors.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file_fixtures.hpp"
#include "files/os_request.hpp"
#include "host/os_calls.hpp"
#include "host/os_conditions.hpp"

namespace {

using files::Target;

// The failure numbers of one errno, by target: file, disk write, device
// write, printer, serial port.
struct ErrnoCase {
  int error;
  const char* name;
  std::array<unsigned, 5> failures;
};

std::ostream& operator<<(std::ostream& out, const ErrnoCase& c) { return out << c.name; }

class SystemError : public testing::TestWithParam<ErrnoCase> {};

TEST_P(SystemError, HasTheFailureOfItsConditionForEachTarget) {
  const host::Condition condition = host::condition_of(GetParam().error);
  constexpr std::array targets = {Target::file, Target::disk_write, Target::device_write, Target::printer,
                                  Target::serial_port};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(files::failure_of(condition, targets[i]), GetParam().failures[i]) << "target " << i;
  }
}

#define ERRNO_CASE(e, ...) ErrnoCase{e, #e, {__VA_ARGS__}}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, SystemError,
    testing::Values(
        // Missing: a printer times out, a serial port does not exist.
        ERRNO_CASE(ENOENT, 53, 53, 53, 24, 68), ERRNO_CASE(ENOTDIR, 76, 76, 76, 24, 68),
        ERRNO_CASE(ELOOP, 76, 76, 76, 24, 68), ERRNO_CASE(ENAMETOOLONG, 76, 76, 76, 24, 68),
        ERRNO_CASE(ENXIO, 68, 68, 68, 24, 68), ERRNO_CASE(ENODEV, 68, 68, 68, 24, 68),
        ERRNO_CASE(EMFILE, 67, 67, 67, 67, 67), ERRNO_CASE(ENFILE, 67, 67, 67, 67, 67),
        ERRNO_CASE(EACCES, 75, 75, 75, 75, 75), ERRNO_CASE(EPERM, 75, 75, 75, 75, 75),
        ERRNO_CASE(EISDIR, 75, 75, 75, 75, 75), ERRNO_CASE(ETXTBSY, 75, 75, 75, 75, 75),
        ERRNO_CASE(EEXIST, 75, 75, 75, 75, 75), ERRNO_CASE(EBADF, 51, 51, 51, 51, 51),
        ERRNO_CASE(ENOMEM, 7, 7, 7, 7, 7), ERRNO_CASE(EROFS, 70, 70, 70, 70, 70),
        // Held elsewhere: a serial port is open already; a printer not taking data times out.
        ERRNO_CASE(EBUSY, 70, 70, 70, 70, 55), ERRNO_CASE(EAGAIN, 70, 70, 70, 24, 70),
        ERRNO_CASE(EWOULDBLOCK, 70, 70, 70, 24, 70),
        ERRNO_CASE(EIO, 57, 57, 57, 57, 68),
        // No room: refused on an open, a full disk, a device fault, out of paper.
        ERRNO_CASE(ENOSPC, 75, 61, 57, 27, 75), ERRNO_CASE(EDQUOT, 75, 61, 57, 27, 75),
        ERRNO_CASE(EFBIG, 75, 61, 57, 27, 75),
        ERRNO_CASE(EPIPE, 57, 57, 57, 57, 57), ERRNO_CASE(ETIMEDOUT, 75, 75, 75, 24, 75),
        ERRNO_CASE(ENOTTY, 75, 75, 75, 75, 68),
        // Anything else.
        ERRNO_CASE(EINVAL, 75, 75, 75, 75, 75), ERRNO_CASE(ESPIPE, 75, 75, 75, 75, 75),
        ERRNO_CASE(EFAULT, 75, 75, 75, 75, 75), ERRNO_CASE(EINTR, 75, 75, 75, 75, 75)));

#undef ERRNO_CASE

// A write that takes none of what is left, with no error: a full disk on a
// disk, a device fault everywhere else (a printer's included, which is not
// out of paper).
TEST(SystemError, AWriteThatTakesNothingIsAFullDiskOrADeviceFault) {
  constexpr std::array targets = {Target::file, Target::disk_write, Target::device_write, Target::printer,
                                  Target::serial_port};
  constexpr std::array<unsigned, 5> failures = {57, 61, 57, 57, 57};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(files::failure_of(host::Condition::took_nothing, targets[i]), failures[i]) << "target " << i;
  }
}

// ENOENT is "file not found" while the directory that would hold the file
// exists, and "path not found" when a directory of the path is missing.
TEST(SystemError, EnoentTellsAMissingFileFromAMissingDirectory) {
  const fixtures::TempDir dir;
  fixtures::write_file(dir.path("plain"), "x");
  std::filesystem::create_directory(dir.path("sub"));

  struct PathCase {
    std::string path;
    host::Condition condition;
  };
  constexpr auto file = host::Condition::file_not_found;
  constexpr auto path = host::Condition::path_not_found;
  const std::vector<PathCase> cases = {
      {"missing.txt", file},                   // in the working directory
      {dir.path("missing.txt"), file},         // absolute, the directory exists
      {"sub/missing.txt", file},               // relative, the directory exists
      {"/missing-at-root.txt", file},          // the root directory
      {"nodir/missing.txt", path},             // relative, the directory is missing
      {dir.path("nodir/missing.txt"), path},   // absolute, the directory is missing
      {dir.path("nodir/deeper/x.txt"), path},  // several levels missing
      {dir.path("plain/x.txt"), path},         // the "directory" is a plain file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::condition_of(ENOENT, c.path.c_str()), c.condition) << c.path;
  }
}

// A working directory that was removed holds no file and no directory: a
// relative name in it is a missing path.
TEST(SystemError, EnoentInARemovedWorkingDirectoryIsAMissingPath) {
  const fixtures::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directory(dir.path("gone"));
  std::filesystem::current_path(dir.path("gone"));
  std::filesystem::remove(dir.path("gone"));
  for (const char* path : {"missing.txt", "./missing.txt"}) {
    EXPECT_EQ(host::condition_of(ENOENT, path), host::Condition::path_not_found) << path;
  }
  EXPECT_EQ(host::condition_of(ENOENT, dir.path("missing.txt").c_str()), host::Condition::file_not_found);
  std::filesystem::current_path(before);
}

TEST(SystemError, ARefusedRequestCarriesItsCondition) {
  const fixtures::TempDir dir;
  EXPECT_EQ(host::open_for_reading("missing.txt").condition, host::Condition::file_not_found);
  EXPECT_EQ(host::open_for_reading("nodir/missing.txt").condition, host::Condition::path_not_found);
  EXPECT_EQ(host::create_file(dir.path().c_str()).condition, host::Condition::access_refused);  // EISDIR
  files::Gateway gateway;
  const files::OsOutcome missing = gateway.run_os_request([&] { return host::open_for_reading("missing.txt"); });
  EXPECT_FALSE(missing.succeeded());
  EXPECT_EQ(missing.failure, 53);
}

// The fault injector refuses exactly the request it was armed for, counting
// from the arming, and counts every request.
TEST(FaultInjector, TheArmedRequestIsRefusedInsteadOfBeingMade) {
  files::Gateway gateway;
  gateway.fail_os_request(2, EIO);
  bool made[3] = {false, false, false};
  std::vector<files::OsOutcome> outcomes;
  for (bool& m : made) {
    outcomes.push_back(gateway.run_os_request([&m] {
      m = true;
      return host::success(1);
    }));
  }
  EXPECT_EQ(gateway.os_requests_made(), 3U);
  EXPECT_TRUE(made[0]);
  EXPECT_FALSE(made[1]);
  EXPECT_TRUE(made[2]);
  EXPECT_TRUE(outcomes[0].succeeded());
  EXPECT_EQ(outcomes[1].failure, 57);
  EXPECT_EQ(outcomes[1].condition, host::Condition::io_fault);
  EXPECT_TRUE(outcomes[2].succeeded());
}

}  // namespace
