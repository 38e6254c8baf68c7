// A termination signal ends every wait of the command line, whenever it
// lands: also in the moment before the system call that waits, which a
// preloaded shim widens (tests/support/slow_calls_shim.c). The program then
// ends by the signal at once, not when the other end sends, reads or closes.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "batch_run.hpp"
#include "scratch_dir.hpp"

namespace {

#ifdef MKBOOK_SLOW_CALLS_SHIM

using std::chrono_literals::operator""s;

// What a case holds open for the time of the run: the other end of each wait.
struct Ends {
  std::vector<e2e::UniqueFd> held;
  int keep(int handle) {
    held.emplace_back(handle);
    return handle;
  }
};

// Fills the pipe, FIFO or terminal that the handle writes to until it takes
// no more, then gives the handle back its blocking mode.
void fill(int handle) {
  const int flags = fcntl(handle, F_GETFL);
  fcntl(handle, F_SETFL, flags | O_NONBLOCK);
  const std::string bytes(4096, 'x');
  for (std::size_t piece = bytes.size(); piece > 0; piece /= 2) {
    while (write(handle, bytes.data(), piece) > 0) {
    }
  }
  fcntl(handle, F_SETFL, flags);
}

// A pseudo-terminal's other side, held open and never read; the name of the
// terminal side in `name`.
int open_terminal(Ends& ends, std::string& name) {
  const int controller = ends.keep(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) return -1;
  name = ptsname(controller);
  return controller;
}

struct WaitCase {
  const char* name;
  // The calls the shim slows down.
  const char* calls;
  // Sets the run up in the directory: its arguments, its handles.
  std::function<std::vector<std::string>(const scratch::ScratchDir&, Ends&, e2e::BatchOptions&)> set_up;
};

std::string make_fifo(const scratch::ScratchDir& dir) {
  const std::string fifo = dir / "fifo";
  return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : "";
}

std::string text_file(const scratch::ScratchDir& dir) {
  const std::string text = dir / "text.txt";
  std::ofstream(text) << "Hello\r\n";
  return text;
}

const std::vector<WaitCase> wait_cases = {
    {"ReadOfAFifo", "read poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions&) -> std::vector<std::string> {
       const std::string fifo = make_fifo(dir);
       ends.keep(open(fifo.c_str(), O_RDWR | O_CLOEXEC));  // a writer that sends nothing
       return {"-o", dir / "book.txt", fifo};
     }},
    {"ReadOfAPipe", "read poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions& options) -> std::vector<std::string> {
       int ends_of_pipe[2];
       if (pipe2(ends_of_pipe, O_CLOEXEC) != 0) return {};
       options.stdin_handle = ends.keep(ends_of_pipe[0]);
       ends.keep(ends_of_pipe[1]);
       return {"-o", dir / "book.txt", "-"};
     }},
    {"ReadOfASocket", "read poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions& options) -> std::vector<std::string> {
       int pair[2];
       if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
       options.stdin_handle = ends.keep(pair[0]);
       ends.keep(pair[1]);
       return {"-o", dir / "book.txt", "-"};
     }},
    {"ReadOfATerminal", "read poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions& options) -> std::vector<std::string> {
       std::string name;
       if (open_terminal(ends, name) < 0) return {};
       options.stdin_handle = ends.keep(open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
       return {"-o", dir / "book.txt", "-"};
     }},
    {"ReadOfATerminalByItsName", "read poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions&) -> std::vector<std::string> {
       std::string name;
       if (open_terminal(ends, name) < 0) return {};
       return {"-o", dir / "book.txt", name};
     }},
    {"OpenOfAFifoWithoutAWriter", "open read poll ppoll",
     [](const auto& dir, Ends&, e2e::BatchOptions&) -> std::vector<std::string> {
       return {"-o", dir / "book.txt", make_fifo(dir)};
     }},
    {"WriteToAFullPipe", "write poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions& options) -> std::vector<std::string> {
       int ends_of_pipe[2];
       if (pipe2(ends_of_pipe, O_CLOEXEC) != 0) return {};
       ends.keep(ends_of_pipe[0]);
       options.stdout_handle = ends.keep(ends_of_pipe[1]);
       fill(ends_of_pipe[1]);
       return {"-o", "-", text_file(dir)};
     }},
    {"WriteToAFullFifo", "write poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions&) -> std::vector<std::string> {
       const std::string fifo = make_fifo(dir);
       fill(ends.keep(open(fifo.c_str(), O_RDWR | O_CLOEXEC)));  // a reader that reads nothing
       return {"-o", fifo, text_file(dir)};
     }},
    {"WriteToAFullTerminal", "write poll ppoll",
     [](const auto& dir, Ends& ends, e2e::BatchOptions&) -> std::vector<std::string> {
       std::string name;
       if (open_terminal(ends, name) < 0) return {};
       fill(ends.keep(open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)));
       return {"-o", name, text_file(dir)};
     }},
    {"OpenOfAFifoWithoutAReader", "open write poll ppoll",
     [](const auto& dir, Ends&, e2e::BatchOptions&) -> std::vector<std::string> {
       return {"-o", make_fifo(dir), text_file(dir)};
     }},
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class SignalInWait : public testing::TestWithParam<WaitCase> {};

TEST_P(SignalInWait, EndsTheProgramAtOnce) {
  const scratch::ScratchDir dir("signal-in-wait");
  Ends ends;
  e2e::BatchOptions options;
  const std::vector<std::string> args = GetParam().set_up(dir, ends, options);
  ASSERT_FALSE(args.empty()) << "the case could not be set up";
  options.env = {std::string("LD_PRELOAD=") + MKBOOK_SLOW_CALLS_SHIM,
                 std::string("MKBOOK_SLOW_CALLS=") + GetParam().calls};
  options.signal = SIGTERM;
  options.signal_after = "[slow ";
  options.time_limit = 10s;
  const e2e::BatchRun run = e2e::run_batch(args, options);
  EXPECT_TRUE(run.status.killed_by(SIGTERM)) << run.status << "\n" << run.err;
  // The shim's own sleep is a fifth of this: the rest is room for a loaded machine.
  EXPECT_LT(run.signal_to_end, 1s) << run.err;
}

INSTANTIATE_TEST_SUITE_P(EveryWait, SignalInWait, testing::ValuesIn(wait_cases),
                         [](const testing::TestParamInfo<WaitCase>& c) { return std::string(c.param.name); });

#endif

}  // namespace
