#pragma once

// mkbook run the way a script runs it: arguments, standard input from a file
// or a pipe, standard output and standard error into pipes or a file, in a
// session of its own with no controlling terminal and no descriptor of the
// test's but its three standard ones. For end-to-end tests.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

namespace e2e {

struct BatchOptions {
  // The child's working directory; empty: the test's.
  std::string cwd{};
  // Bytes fed to standard input through a pipe; none: the file stdin_path.
  std::optional<std::string> stdin_bytes{};
  // The pipe is closed only once the program has ended, not after the bytes.
  bool stdin_stays_open = false;
  std::string stdin_path = "/dev/null";
  // Standard input, output or error on this handle of the test's (a FIFO, a
  // socket, a terminal, a full pipe) in place of the above; -1: none.
  int stdin_handle = -1;
  int stdout_handle = -1;
  int stderr_handle = -1;
  // Standard output into this file (created or truncated); empty: a pipe,
  // read into BatchRun::out.
  std::string stdout_path{};
  // Standard output opened to append, as ">>" opens it, rather than emptied.
  bool stdout_appends = false;
  // "NAME=value" added to the test's environment, after LANG=C.UTF-8 and
  // LC_ALL=C.UTF-8.
  std::vector<std::string> env{};
  // A command that runs the program, such as {"prlimit", "--fsize=4096", "--"}.
  std::vector<std::string> wrapper{};
  // Started, and sent this signal once standard error holds `signal_after`.
  int signal = 0;
  std::string signal_after{};
  // Runs in the test once the program has started and its output is being
  // read: the other end of a handle given above feeds it, or lets it go.
  std::function<void()> meanwhile{};
  // How long the program may run before it is killed (the status stays "running").
  std::chrono::seconds time_limit{60};
};

// A run in the directory, with the rest as the options' defaults.
inline BatchOptions in_dir(const scratch::ScratchDir& dir) { return {.cwd = dir.path().string()}; }

struct BatchRun {
  ExitStatus status;
  std::string out;
  std::string err;
  // From the signal of BatchOptions until the program was reaped.
  std::chrono::milliseconds signal_to_end{0};
};

// In a child about to run the program: whatever the test process ignores or
// blocks, the program starts as it would from a shell, every signal at its
// default and none blocked.
inline void take_default_signals() {
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The lines of a text, without their line ends; a last line without one counts.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

namespace batch_detail {

inline void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Reads the pipe to its end in a thread of its own, so that a child that
// fills one pipe never waits for a test that reads another.
class PipeReader {
 public:
  explicit PipeReader(int fd) : thread_([this, fd] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          const std::lock_guard lock(mutex_);
          text_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
      close(fd);
    }) {}
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  std::string text_now() {
    const std::lock_guard lock(mutex_);
    return text_;
  }
  std::string finish() {
    thread_.join();
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
  std::thread thread_;
};

}  // namespace batch_detail

// Runs MKBOOK_BINARY with the arguments and waits up to the time limit for its end.
inline BatchRun run_batch(const std::vector<std::string>& args, const BatchOptions& options = {}) {
  using batch_detail::throw_errno;
  std::vector<std::string> words = options.wrapper;
  words.push_back(MKBOOK_BINARY);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A program that stops reading must not end the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (options.stdin_bytes && pipe2(in_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");
  const bool stdout_piped = options.stdout_path.empty() && options.stdout_handle < 0;
  if (stdout_piped && pipe2(out_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");
  if (options.stderr_handle < 0 && pipe2(err_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");

  const pid_t pid = fork();
  if (pid < 0) throw_errno("fork");
  if (pid == 0) {
    // Only async-signal-safe calls until the exec, but for the environment.
    setsid();
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    const int in = options.stdin_handle >= 0 ? options.stdin_handle
                   : options.stdin_bytes     ? in_pipe[0]
                                             : open(options.stdin_path.c_str(), O_RDONLY);
    const int out = options.stdout_handle >= 0 ? options.stdout_handle
                    : stdout_piped             ? out_pipe[1]
                                               : open(options.stdout_path.c_str(),
                                                      O_WRONLY | O_CREAT | (options.stdout_appends ? O_APPEND : O_TRUNC),
                                                      0644);
    const int err = options.stderr_handle >= 0 ? options.stderr_handle : err_pipe[1];
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    close_range(3, ~0U, 0);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const auto& setting : options.env) putenv(const_cast<char*>(setting.c_str()));
    take_default_signals();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  if (in_pipe[0] >= 0) close(in_pipe[0]);

  std::thread feeder;
  if (options.stdin_bytes) {
    feeder = std::thread([fd = in_pipe[1], &bytes = *options.stdin_bytes, keep = options.stdin_stays_open] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the program stopped reading
        done += static_cast<std::size_t>(n);
      }
      if (!keep) close(fd);
    });
  }
  std::optional<batch_detail::PipeReader> out_reader;
  if (out_pipe[0] >= 0) out_reader.emplace(out_pipe[0]);
  std::optional<batch_detail::PipeReader> err_reader;
  if (err_pipe[0] >= 0) err_reader.emplace(err_pipe[0]);
  if (options.meanwhile) options.meanwhile();

  BatchRun run;
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  bool signalled = options.signal == 0;
  std::chrono::steady_clock::time_point signal_sent;
  bool timed_out = false;
  int wait_status = 0;
  while (waitpid(pid, &wait_status, WNOHANG) != pid) {
    if (!signalled && err_reader && err_reader->text_now().find(options.signal_after) != std::string::npos) {
      kill(pid, options.signal);
      signal_sent = std::chrono::steady_clock::now();
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      timed_out = true;  // the status stays "running"
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (options.signal != 0 && signalled) {
    run.signal_to_end =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signal_sent);
  }
  if (!timed_out && WIFEXITED(wait_status)) {
    run.status.how = ExitStatus::How::exited;
    run.status.code = WEXITSTATUS(wait_status);
  } else if (!timed_out && WIFSIGNALED(wait_status)) {
    run.status.how = ExitStatus::How::killed;
    run.status.signal = WTERMSIG(wait_status);
  }
  if (feeder.joinable()) feeder.join();
  if (options.stdin_stays_open) close(in_pipe[1]);
  if (out_reader) run.out = out_reader->finish();
  if (err_reader) run.err = err_reader->finish();
  return run;
}

}  // namespace e2e
