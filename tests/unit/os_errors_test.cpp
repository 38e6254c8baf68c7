// The operating-system error rule: the extended error codes and the
// device-error codes turned into failure numbers, and the host's errno turned
// into the extended error code of the matching condition.

#include "failure/os_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "failure/os_request.hpp"
#include "file_fixtures.hpp"
#include "host/os_calls.hpp"

namespace {

struct CodeCase {
  unsigned code;
  unsigned failure;
};

std::ostream& operator<<(std::ostream& out, const CodeCase& c) {
  return out << "code " << c.code << " -> " << c.failure;
}

class ExtendedErrorCode : public testing::TestWithParam<CodeCase> {};

TEST_P(ExtendedErrorCode, GivesTheFailureOfItsCondition) {
  EXPECT_EQ(failure::os_error_to_failure(static_cast<std::uint16_t>(GetParam().code)), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, ExtendedErrorCode,
    testing::Values(CodeCase{0, 51}, CodeCase{1, 75}, CodeCase{2, 53}, CodeCase{3, 76}, CodeCase{4, 67},
                    CodeCase{5, 75}, CodeCase{6, 51}, CodeCase{7, 242}, CodeCase{8, 7}, CodeCase{9, 242},
                    CodeCase{10, 242}, CodeCase{11, 51}, CodeCase{12, 51}, CodeCase{13, 51},
                    CodeCase{14, 68}, CodeCase{15, 68}, CodeCase{16, 75}, CodeCase{17, 74},
                    CodeCase{18, 53}, CodeCase{19, 70}, CodeCase{20, 68}, CodeCase{21, 71},
                    CodeCase{22, 51}, CodeCase{23, 72}, CodeCase{24, 51}, CodeCase{25, 72},
                    CodeCase{26, 72}, CodeCase{27, 72}, CodeCase{28, 27}, CodeCase{29, 72},
                    CodeCase{30, 72}, CodeCase{31, 57}, CodeCase{32, 70}, CodeCase{33, 70},
                    // Above 33: any other.
                    CodeCase{34, 75}, CodeCase{35, 75}, CodeCase{83, 75}, CodeCase{255, 75},
                    CodeCase{65535, 75}));

class DeviceErrorCode : public testing::TestWithParam<CodeCase> {};

TEST_P(DeviceErrorCode, GivesTheFailureOfItsCondition) {
  EXPECT_EQ(failure::device_error_to_failure(static_cast<std::uint8_t>(GetParam().code)), GetParam().failure);
}

// Codes 0 to 12 are the conditions of extended errors 19 to 31; 13 to 15 are 51.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, DeviceErrorCode,
    testing::Values(CodeCase{0, 70}, CodeCase{1, 68}, CodeCase{2, 71}, CodeCase{3, 51}, CodeCase{4, 72},
                    CodeCase{5, 51}, CodeCase{6, 72}, CodeCase{7, 72}, CodeCase{8, 72}, CodeCase{9, 27},
                    CodeCase{10, 72}, CodeCase{11, 72}, CodeCase{12, 57}, CodeCase{13, 51},
                    CodeCase{14, 51}, CodeCase{15, 51}));

struct ErrnoCase {
  int error;
  const char* name;
  unsigned code;
  unsigned failure;
};

std::ostream& operator<<(std::ostream& out, const ErrnoCase& c) { return out << c.name; }

class HostError : public testing::TestWithParam<ErrnoCase> {};

TEST_P(HostError, IsTheExtendedCodeOfTheMatchingCondition) {
  const unsigned code = host::dos_error_code(GetParam().error);
  EXPECT_EQ(code, GetParam().code);
  EXPECT_EQ(failure::os_error_to_failure(static_cast<std::uint16_t>(code)), GetParam().failure);
}

#define ERRNO_CASE(e, code, failure) ErrnoCase{e, #e, code, failure}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, HostError,
    testing::Values(ERRNO_CASE(ENOENT, 2, 53), ERRNO_CASE(ENOTDIR, 3, 76), ERRNO_CASE(ELOOP, 3, 76),
                    ERRNO_CASE(ENAMETOOLONG, 3, 76), ERRNO_CASE(EMFILE, 4, 67), ERRNO_CASE(ENFILE, 4, 67),
                    ERRNO_CASE(EACCES, 5, 75), ERRNO_CASE(EPERM, 5, 75), ERRNO_CASE(EISDIR, 5, 75),
                    ERRNO_CASE(ETXTBSY, 5, 75), ERRNO_CASE(EEXIST, 5, 75), ERRNO_CASE(EBADF, 6, 51),
                    ERRNO_CASE(ENOMEM, 8, 7), ERRNO_CASE(ENXIO, 20, 68), ERRNO_CASE(ENODEV, 20, 68),
                    ERRNO_CASE(EROFS, 19, 70), ERRNO_CASE(EBUSY, 32, 70), ERRNO_CASE(EAGAIN, 32, 70),
                    ERRNO_CASE(EWOULDBLOCK, 32, 70), ERRNO_CASE(EIO, 31, 57), ERRNO_CASE(ENOSPC, 5, 75),
                    ERRNO_CASE(EDQUOT, 5, 75),
                    // Anything else is above 33.
                    ERRNO_CASE(EINVAL, 34, 75), ERRNO_CASE(ESPIPE, 34, 75), ERRNO_CASE(EFAULT, 34, 75),
                    ERRNO_CASE(EINTR, 34, 75), ERRNO_CASE(ENOTTY, 34, 75)));

#undef ERRNO_CASE

// ENOENT is "file not found" while the directory that would hold the file
// exists, and "path not found" when a directory of the path is missing.
TEST(HostError, EnoentTellsAMissingFileFromAMissingDirectory) {
  const fixtures::TempDir dir;
  fixtures::write_file(dir.path("plain"), "x");
  std::filesystem::create_directory(dir.path("sub"));

  struct PathCase {
    std::string path;
    unsigned code;
  };
  const std::vector<PathCase> cases = {
      {"missing.txt", 2},                    // in the working directory
      {dir.path("missing.txt"), 2},          // absolute, the directory exists
      {"sub/missing.txt", 2},                // relative, the directory exists
      {"/missing-at-root.txt", 2},           // the root directory
      {"nodir/missing.txt", 3},              // relative, the directory is missing
      {dir.path("nodir/missing.txt"), 3},    // absolute, the directory is missing
      {dir.path("nodir/deeper/x.txt"), 3},   // several levels missing
      {dir.path("plain/x.txt"), 3},          // the "directory" is a plain file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::dos_error_code(ENOENT, c.path.c_str()), c.code) << c.path;
  }
}

// A working directory that was removed holds no file and no directory: a
// relative name in it is a missing path.
TEST(HostError, EnoentInARemovedWorkingDirectoryIsAMissingPath) {
  const fixtures::TempDir dir;
  std::filesystem::create_directory(dir.path("gone"));
  std::filesystem::current_path(dir.path("gone"));
  std::filesystem::remove(dir.path("gone"));
  for (const char* path : {"missing.txt", "./missing.txt"}) {
    EXPECT_EQ(host::dos_error_code(ENOENT, path), 3) << path;
  }
  EXPECT_EQ(host::dos_error_code(ENOENT, dir.path("missing.txt").c_str()), 2);
}

TEST(HostError, TheRequestsRefusalCarriesErrnoAndItsCode) {
  const fixtures::TempDir dir;
  const host::SysResult missing_file = host::open_for_reading("missing.txt");
  EXPECT_FALSE(missing_file.ok());
  EXPECT_EQ(missing_file.error, ENOENT);
  EXPECT_EQ(missing_file.dos_code, 2);

  const host::SysResult missing_directory = host::open_for_reading("nodir/missing.txt");
  EXPECT_EQ(missing_directory.error, ENOENT);
  EXPECT_EQ(missing_directory.dos_code, 3);
}

// A device error signalled during a request wins over what the request
// returned; otherwise a refusal is numbered by its extended code.
TEST(RequestOutcome, ADeviceErrorWinsOverTheRequestsOwnResult) {
  host::SysResult succeeded{5, 0, 0, std::uint8_t{2}};
  EXPECT_EQ(failure::outcome_of(succeeded).failure, 71);

  host::SysResult refused = host::refusal(ENOENT);
  refused.device_error = 9;
  EXPECT_EQ(failure::outcome_of(refused).failure, 27);

  EXPECT_EQ(failure::outcome_of(host::refusal(ENOENT)).failure, 53);
  const failure::OsOutcome plain = failure::outcome_of(host::SysResult{7, 0, 0, std::nullopt});
  EXPECT_TRUE(plain.succeeded());
  EXPECT_EQ(plain.value, 7);
}

// The fault injector refuses exactly the request it was armed for, counting
// from the arming, and counts every request.
TEST(RequestOutcome, TheArmedRequestIsRefusedInsteadOfBeingMade) {
  const unsigned before = failure::os_requests_made();
  failure::fail_os_request(2, EIO);
  bool made[3] = {false, false, false};
  std::vector<failure::OsOutcome> outcomes;
  for (bool& m : made) {
    outcomes.push_back(failure::run_os_request([&m] {
      m = true;
      return host::SysResult{1, 0, 0, std::nullopt};
    }));
  }
  failure::fail_os_request(0, 0);
  EXPECT_EQ(failure::os_requests_made() - before, 3U);
  EXPECT_TRUE(made[0]);
  EXPECT_FALSE(made[1]);
  EXPECT_TRUE(made[2]);
  EXPECT_TRUE(outcomes[0].succeeded());
  EXPECT_EQ(outcomes[1].failure, 57);
  EXPECT_EQ(outcomes[1].error, EIO);
  EXPECT_TRUE(outcomes[2].succeeded());
}

}  // namespace
