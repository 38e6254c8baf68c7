#include "pty_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "proc_status.hpp"

namespace bench {

namespace {

constexpr int silence_limit_ms = 30'000;
// Where the child's clocks go, open across its exec (see exec_stub.c).
constexpr int clock_descriptor = 99;

double clock_ms(clockid_t clock) {
  struct timespec now {};
  if (::clock_gettime(clock, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double now_ms() { return clock_ms(CLOCK_MONOTONIC); }
double own_cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }

// Written by the child right before its body, then by the stub right before
// its exec: the last written is the start.
struct StartClocks {
  double wall_ms = -1;
  double cpu_ms = 0;
};

void take_start(int clocks_pipe, StartClocks& start) {
  StartClocks written;
  while (::read(clocks_pipe, &written, sizeof written) == sizeof written) start = written;
}

double timeval_ms(const struct timeval& value) {
  return static_cast<double>(value.tv_sec) * 1e3 + static_cast<double>(value.tv_usec) / 1e3;
}

// Waits (up to 200 ms) until the child sleeps, i.e. is blocked reading the
// key, or has ended: then its CPU clock holds the whole start-up and nothing
// after it.
double cpu_ms_once_waiting(pid_t pid) {
  const auto waits_or_ended = [pid] {
    const char state = proc_status::process_state(pid);
    return state == 'S' || state == 'Z';
  };
  for (int tries = 0; tries < 10'000 && !waits_or_ended(); ++tries) {
    const struct timespec pause {0, 20'000};
    ::nanosleep(&pause, nullptr);
  }
  clockid_t clock = 0;
  return ::clock_getcpuclockid(pid, &clock) != 0 ? -1 : clock_ms(clock);
}

long high_water_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void write_keys(int master, const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    const auto put = ::write(master, keys.data() + done, keys.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (!(put < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Watches the output for the prompts in order and types each answer. Only
// the bytes after the last prompt found (and enough before a chunk to catch
// a prompt cut in two) are kept.
class PromptWatch {
 public:
  PromptWatch(const std::vector<Answer>& answers, int master) : answers_(answers), master_(master) {}

  [[nodiscard]] bool done() const { return next_ == answers_.size(); }
  [[nodiscard]] std::size_t answered() const { return next_; }

  void take(const char* bytes, std::size_t count) {
    if (done()) return;
    window_.append(bytes, count);
    while (!done()) {
      const std::string& prompt = answers_[next_].prompt;
      const auto found = window_.find(prompt);
      if (found == std::string::npos) {
        if (window_.size() > prompt.size()) window_.erase(0, window_.size() - prompt.size());
        break;
      }
      window_.erase(0, found + prompt.size());
      if (next_ == 0 && on_first_) on_first_();
      write_keys(master_, answers_[next_].keys);
      ++next_;
    }
  }

  // Called when the first prompt shows, before its answer is typed.
  void on_first_prompt(std::function<void()> action) { on_first_ = std::move(action); }

 private:
  const std::vector<Answer>& answers_;
  int master_;
  std::size_t next_ = 0;
  std::string window_;
  std::function<void()> on_first_;
};

}  // namespace

namespace {

// The stub's arguments, then the program's, its name found in PATH.
ChildBody exec_through_stub(std::vector<std::string> stub_arguments, std::vector<std::string> argv) {
  if (argv[0].find('/') == std::string::npos) {
    const std::string_view path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= path.size();) {
      const std::size_t end = std::min(path.find(':', at), path.size());
      const std::string candidate = std::string(path.substr(at, end - at)) + "/" + argv[0];
      if (::access(candidate.c_str(), X_OK) == 0) {
        argv[0] = candidate;
        break;
      }
      at = end + 1;
    }
  }
  stub_arguments.insert(stub_arguments.begin(), {MKBOOK_EXEC_STUB, std::to_string(clock_descriptor)});
  argv.insert(argv.begin(), stub_arguments.begin(), stub_arguments.end());
  return [argv = std::move(argv)] {
    std::vector<char*> pointers;
    for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    std::perror(pointers[0]);
    ::_exit(127);
  };
}

}  // namespace

ChildBody exec_program(std::vector<std::string> argv) { return exec_through_stub({}, std::move(argv)); }

ChildBody exec_program_to_file(std::vector<std::string> argv, std::string output_path) {
  return exec_through_stub({">" + output_path}, std::move(argv));
}

ChildBody from_pipe(ChildBody writer, ChildBody reader) {
  return [writer = std::move(writer), reader = std::move(reader)] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(126);
    const pid_t pid = ::fork();
    if (pid < 0) ::_exit(126);
    const bool writes = pid == 0;
    if (writes) ::close(clock_descriptor);  // the reader's clocks alone
    if (writes ? ::dup2(ends[1], 1) < 0 : ::dup2(ends[0], 0) < 0) ::_exit(126);
    ::close(ends[0]);
    ::close(ends[1]);  // the reader's end of file comes with the writer's close alone
    writes ? writer() : reader();
  };
}

RunResult run_in_pty(const ChildBody& body, const RunOptions& options) {
  RunResult result;

  // SIGCHLD arrives through a descriptor, so one poll waits for output and
  // for the child's exit (or its exit stop) together.
  sigset_t child_signal, previous_mask;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &child_signal, &previous_mask);
  const int child_events = ::signalfd(-1, &child_signal, SFD_CLOEXEC | SFD_NONBLOCK);

  // The child waits at a pipe until it may go on, so that it is traced
  // before it can end; every run does the same, traced or not.
  int go[2];
  if (::pipe2(go, O_CLOEXEC) != 0) std::abort();
  // The child's wall and CPU clocks at its start (see StartClocks), so that
  // runs count from the exec, not from the fork (a child forked from the
  // harness pays for the harness's pages until it execs).
  int clocks[2];
  if (::pipe2(clocks, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();

  struct winsize window {};
  window.ws_row = 25;
  window.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &window);
  if (pid < 0) {
    result.failure = std::string("forkpty: ") + std::strerror(errno);
    for (const int end : {go[0], go[1], clocks[0], clocks[1]}) ::close(end);
    ::close(child_events);
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    return result;
  }
  if (pid == 0) {
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    ::close(go[1]);
    char byte = 0;
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(go[0]);
    ::close(clocks[0]);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    struct termios modes {};
    if (options.raw_terminal && ::tcgetattr(0, &modes) == 0) {
      ::cfmakeraw(&modes);
      ::tcsetattr(0, TCSANOW, &modes);
    }
    if (::dup2(clocks[1], clock_descriptor) < 0) ::_exit(127);
    const StartClocks child_start{now_ms(), own_cpu_ms()};
    if (::write(clock_descriptor, &child_start, sizeof child_start) != sizeof child_start) ::_exit(127);
    body();
    ::_exit(127);
  }
  ::close(go[0]);
  ::close(clocks[1]);
  if (options.measure_peak_memory) {
    // Where ptrace is refused, the peak stays unmeasured (-1).
    ::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACEEXIT)));
  }
  if (::write(go[1], "g", 1) != 1) std::abort();
  ::close(go[1]);

  StartClocks start;
  PromptWatch prompts(options.answers, master);
  if (options.measure_first_prompt) {
    prompts.on_first_prompt([&] {
      const double shown = now_ms();
      const double cpu = cpu_ms_once_waiting(pid);
      take_start(clocks[0], start);
      if (start.wall_ms >= 0 && cpu >= 0) {
        result.first_prompt_ms = shown - start.wall_ms;
        result.first_prompt_cpu_ms = cpu - start.cpu_ms;
      }
    });
  }

  std::vector<char> chunk(64 * 1024);
  bool reaped = false;
  bool drained = false;
  int status = 0;
  struct rusage usage {};
  while (!(reaped && drained)) {
    struct pollfd waits[2] = {{drained ? -1 : master, POLLIN, 0}, {child_events, POLLIN, 0}};
    const int ready = ::poll(waits, 2, silence_limit_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      result.failure = "no output for 30 s; killed after " + std::to_string(prompts.answered()) +
                       " answers";
      // One more pass reaps it; the master ends when it is gone.
      continue;
    }
    if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const auto got = ::read(master, chunk.data(), chunk.size());
      if (got > 0) {
        result.bytes += static_cast<std::uint64_t>(got);
        result.output.append(chunk.data(), static_cast<std::size_t>(got));
        prompts.take(chunk.data(), static_cast<std::size_t>(got));
      } else if (!(got < 0 && (errno == EINTR || errno == EAGAIN))) {
        drained = true;  // EIO: every slave descriptor is closed
      }
    }
    if ((waits[1].revents & POLLIN) != 0) {
      struct signalfd_siginfo information {};
      while (::read(child_events, &information, sizeof information) > 0) {
      }
      for (;;) {
        const pid_t changed = ::wait4(pid, &status, WNOHANG | __WALL, &usage);
        if (changed <= 0) break;
        if (WIFSTOPPED(status)) {
          int pass_on = 0;
          if ((status >> 16) == PTRACE_EVENT_EXIT) {
            result.peak_rss_kib = high_water_kib(pid);
          } else if ((status >> 16) == 0) {
            pass_on = WSTOPSIG(status);  // an ordinary signal: deliver it
          }
          ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass_on)));
          continue;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
          reaped = true;
          break;
        }
      }
    }
  }
  const double end = now_ms();
  // Hashed once the run is over, so that the drain only reads.
  for (const char byte : result.output) {
    result.bytes_hash = (result.bytes_hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
  }
  if (!options.keep_output) std::string().swap(result.output);
  take_start(clocks[0], start);
  ::close(master);
  ::close(clocks[0]);
  ::close(child_events);
  ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);

  result.wall_ms = end - start.wall_ms;
  result.cpu_ms = timeval_ms(usage.ru_utime) + timeval_ms(usage.ru_stime) - start.cpu_ms;
  if (result.failure.empty()) {
    if (start.wall_ms < 0) {
      result.failure = "the child's start was not timed";
    } else if (!prompts.done()) {
      result.failure = "ended after " + std::to_string(prompts.answered()) + " of " +
                       std::to_string(options.answers.size()) + " answers";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result.failure = "ended with status " + std::to_string(status);
    }
  }
  result.ended = result.failure.empty();
  return result;
}

}  // namespace bench
