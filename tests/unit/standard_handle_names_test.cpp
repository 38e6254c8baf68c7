// The paths that name a standard handle, however they are spelled on the
// way, and the paths that only look like one or reach the same file.

#include "host/name_targets.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_fixtures.hpp"

namespace {

struct HandleCase {
  std::string path;
  std::optional<int> handle;
};

std::vector<HandleCase> handle_cases() {
  const std::string pid = std::to_string(::getpid());
  return {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/0", 0},
      {"/dev/fd/1", 1},
      {"/dev/fd/2", 2},
      {"/proc/self/fd/1", 1},
      {"/proc/thread-self/fd/2", 2},
      {"/proc/" + pid + "/fd/1", 1},
      {"/proc/" + pid + "/task/" + pid + "/fd/0", 0},
      {"/dev/./stdout", 1},
      {"//dev/../dev/stderr", 2},
      {"to-stdout", 1},      // a link of the user's to /dev/stdout
      {"chain", 1},          // a link to that link
      {"here/to-stdout", 1},  // through a link to the working directory
      {"descriptors/0", 0},   // through a link to /proc/self/fd
      {"/dev/null", std::nullopt},
      {"/dev/tty", std::nullopt},
      {"/dev/fd/3", std::nullopt},
      {"/proc/self/fd/01", std::nullopt},  // the system takes no leading zero
      {"/proc/self/fd/", std::nullopt},
      {"/dev/stdout/", std::nullopt},
      {"/proc/" + std::to_string(::getppid()) + "/fd/1", std::nullopt},  // another process's
      {"stdout", std::nullopt},               // a file of that name
      {"proc/self/fd/1", std::nullopt},       // folders of those names
      {"missing/stdout", std::nullopt},
      {"loop", std::nullopt},
      {"-", std::nullopt},
  };
}

std::vector<std::optional<int>> handles_named(const std::vector<HandleCase>& cases) {
  std::vector<std::optional<int>> named;
  for (const auto& c : cases) named.push_back(host::standard_handle_named(c.path.c_str()));
  return named;
}

TEST(StandardHandleNames, APathNamesTheHandleThatItsLinksLeadTo) {
  const fixtures::TempDir dir;
  fixtures::write_file("stdout", "x");
  std::filesystem::create_directories("proc/self/fd");
  fixtures::write_file("proc/self/fd/1", "x");
  ASSERT_EQ(::symlink("/dev/stdout", "to-stdout"), 0);
  ASSERT_EQ(::symlink("to-stdout", "chain"), 0);
  ASSERT_EQ(::symlink(".", "here"), 0);
  ASSERT_EQ(::symlink("/proc/self/fd", "descriptors"), 0);
  ASSERT_EQ(::symlink("loop", "loop"), 0);
  const std::vector<HandleCase> cases = handle_cases();

  // What standard output reaches plays no part: /dev/null on it (as for a
  // handle closed at start) leaves /dev/null named as such a file.
  const std::vector<std::optional<int>> as_they_are = handles_named(cases);
  std::vector<std::optional<int>> on_null;
  {
    const fixtures::StandardOutputToFile null("/dev/null");
    on_null = handles_named(cases);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(as_they_are[i], cases[i].handle) << cases[i].path;
    EXPECT_EQ(on_null[i], cases[i].handle) << cases[i].path << " with /dev/null as standard output";
  }
}

}  // namespace
