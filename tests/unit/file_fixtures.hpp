#pragma once

// Fixtures for the tests of the file, text-collection, record-file and
// main-sequence layers: a fresh working directory, whole files read and
// written, the program's entry played by the test for direct calls, and a
// count of the process's open descriptors.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/failure_state.hpp"
#include "dialogue.hpp"
#include "failure/failure_report.hpp"
#include "failure/program_end.hpp"
#include "fake_console.hpp"
#include "files/open_files.hpp"
#include "host/device_paths.hpp"
#include "main/program.hpp"
#include "scratch_dir.hpp"

namespace fixtures {

// A fresh directory that is the working directory for the fixture's
// lifetime; removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] std::string path() const { return dir_.path().string(); }
  [[nodiscard]] std::string path(std::string_view name) const { return (dir_ / name).string(); }
  [[nodiscard]] std::vector<std::string> names() const { return dir_.entries(); }

 private:
  scratch::ScratchDir dir_{"mkbook-unit"};
  std::filesystem::path previous_;
};

// Permission bits do not stop root. A test of them that runs as root takes
// the effective identity of the user nobody, without supplementary groups,
// for as long as this lives; the saved root identity gives root back. The
// working directory is opened to nobody first (it is made mode 0700). As
// any other user the process keeps its own identity.
class UnprivilegedIdentity {
 public:
  explicit UnprivilegedIdentity(const TempDir& dir) {
    if (::geteuid() != 0) return;
    const int count = ::getgroups(0, nullptr);
    if (count < 0) {
      fail("getgroups");
      return;
    }
    groups_.resize(static_cast<std::size_t>(count));
    if (::getgroups(count, groups_.data()) != count) {
      fail("getgroups");
      return;
    }
    if (::chmod(dir.path().c_str(), 0755) != 0) {
      fail("chmod of the working directory");
    } else if (::setgroups(0, nullptr) != 0) {
      fail("setgroups");
    } else if (::setegid(nobody) != 0) {
      fail("setegid");
    } else if (::seteuid(nobody) != 0) {
      fail("seteuid");
    } else {
      dropped_ = true;
    }
    if (!dropped_) restore();
  }
  ~UnprivilegedIdentity() {
    if (dropped_) restore();
  }
  UnprivilegedIdentity(const UnprivilegedIdentity&) = delete;
  UnprivilegedIdentity& operator=(const UnprivilegedIdentity&) = delete;

  // Empty when the process is now unprivileged; otherwise what stopped it.
  [[nodiscard]] const std::string& why_not() const { return why_not_; }

 private:
  static constexpr uid_t nobody = 65534;

  void fail(const char* step) { why_not_ = std::string(step) + ": " + std::strerror(errno); }
  void restore() {
    // Back to root first: only root may set the groups again.
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0) {
      ADD_FAILURE() << "the root identity could not be taken back: " << std::strerror(errno);
    }
  }

  std::vector<gid_t> groups_;
  bool dropped_ = false;
  std::string why_not_;
};

using scratch::read_file;
using scratch::write_file;

// The descriptors the process holds now.
inline int open_descriptor_count() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// How a direct call ended: the number and position of the failure it raised,
// or 0 and 0 when it returned.
struct Raised {
  unsigned number = 0;
  unsigned position = 0;
  friend bool operator==(const Raised&, const Raised&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Raised& raised) {
  return out << "failure " << raised.number << " at " << raised.position;
}

// Plays the program's entry around a direct call of the lower layers on
// these files: the console's screen is where "SCRN:" draws, the failure
// state is zeroed, the call made at the given call site, and a raised
// failure caught, reported and followed by program end. Whatever the call
// left open is dropped afterwards, as the system does at exit, and a fault
// that the call did not reach is disarmed.
template <typename Call>
Raised raised_by(fakes::FakeConsole& c, files::Files& files, Call&& call, base::CallSite site = 0) {
  files.screen = &c.screen;
  base::reset_failure_state();
  base::mark_call_site(site);
  Raised raised;
  try {
    std::forward<Call>(call)();
  } catch (const base::FailureRaised&) {
    failure::print_failure_report(c.console);
    failure::end_program(files);
    raised = {base::failure_state().failure_number, base::failure_state().failure_position};
  }
  files.gateway.fail_os_request(0, 0);
  files.release_remaining_files();
  files.screen = nullptr;
  return raised;
}

// The failure of the whole run just made (0 and 0 after a clean end).
inline Raised run_failure() {
  return {base::failure_state().failure_number, base::failure_state().failure_position};
}

// Names the cases of a parameterised test by their label.
struct ByLabel {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.label;
  }
};

// The five record lines for these values.
inline std::string record_of(std::string_view title, const std::optional<std::string>& intro_name,
                             int style, std::string_view collected) {
  using scratch::text_item;
  return scratch::record(text_item(title), intro_name ? text_item(*intro_name) : "0", intro_name ? "1" : "0",
                         std::to_string(style), text_item(collected));
}

// The program run once on a fake console as the entry runs it on the
// terminal, its devices where the paths say.
inline int run_program_on(fakes::FakeConsole& c, const host::DevicePaths& devices = {}) {
  main_sequence::Run run{host::ClosedAtStart{}, host::SignalHandling::Ends::files_and_terminal};
  run.files.devices = devices;
  run.use_console(&c.console);
  return main_sequence::run_program(run);
}

// A whole run of the program on a fake console with these answers.
class WholeRun {
 public:
  explicit WholeRun(const dialogue::Answers& answers, const host::DevicePaths& devices = {})
      : console_(answers.keys()) {
    run_program_on(console_, devices);
    failure_ = run_failure();
  }
  WholeRun(const WholeRun&) = delete;
  WholeRun& operator=(const WholeRun&) = delete;

  [[nodiscard]] Raised failure() const { return failure_; }
  [[nodiscard]] std::vector<std::string> rows() const { return console_.rows(); }
  // The last rows: the report is the last of them after a failure.
  [[nodiscard]] std::vector<std::string> last_rows(std::size_t count) const {
    const auto all = rows();
    return {all.end() - static_cast<long>(std::min(count, all.size())), all.end()};
  }
  [[nodiscard]] bool all_keys_taken() const { return console_.keyboard.all_taken(); }
  [[nodiscard]] const fakes::FakeConsole& console() const { return console_; }

 private:
  fakes::FakeConsole console_;
  Raised failure_;
};

inline std::string report_row(const Raised& raised) {
  return "Error " + std::to_string(raised.number) + " at pgm-ctr: " + std::to_string(raised.position);
}

// A standard handle (standard output unless another is named) sent to a
// file for the fixture's lifetime; opened to append, the file keeps what it
// holds.
class StandardOutputToFile {
 public:
  enum class Opening { emptied, appended };
  explicit StandardOutputToFile(const std::string& path, int handle = 1, Opening opening = Opening::emptied)
      : handle_(handle) {
    std::fflush(nullptr);
    saved_ = ::dup(handle);
    const int flags = opening == Opening::appended ? O_APPEND : O_TRUNC;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    ::dup2(file, handle);
    ::close(file);
  }
  ~StandardOutputToFile() {
    std::fflush(nullptr);
    ::dup2(saved_, handle_);
    ::close(saved_);
  }
  StandardOutputToFile(const StandardOutputToFile&) = delete;
  StandardOutputToFile& operator=(const StandardOutputToFile&) = delete;

 private:
  int handle_;
  int saved_ = -1;
};

// Standard input read from the file for the fixture's lifetime, the handle
// standing `offset` bytes in, where an earlier reader would have left it.
class StandardInputFromFile {
 public:
  StandardInputFromFile(const std::string& path, off_t offset) : saved_(::dup(0)) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(file, 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(::lseek(file, offset, SEEK_SET), offset);
    ::dup2(file, 0);
    ::close(file);
  }
  ~StandardInputFromFile() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  StandardInputFromFile(const StandardInputFromFile&) = delete;
  StandardInputFromFile& operator=(const StandardInputFromFile&) = delete;

 private:
  int saved_;
};

// Writes the bytes into the FIFO, in one write, once a reader has opened it,
// then closes it: the reader then finds the end. Gives up when the fixture
// ends first, as when the run never opened the FIFO or left it at once.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string bytes)
      : thread_([this, path = std::move(path), bytes = std::move(bytes)] {
          int handle = -1;
          while (handle < 0 && !done_) {
            handle = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (handle < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          if (handle < 0) return;
          [[maybe_unused]] const auto written = ::write(handle, bytes.data(), bytes.size());
          ::close(handle);
        }) {}
  ~FifoWriter() {
    done_ = true;
    thread_.join();
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

}  // namespace fixtures
