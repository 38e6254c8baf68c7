#include "pty_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "utf8.hpp"

extern char** environ;

namespace e2e {

namespace {

[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void set_cloexec(int fd) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) throw_errno("fcntl(FD_CLOEXEC)");
}

std::string_view env_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// Replaces the variable of `entry` ("NAME=value") or appends it.
void env_set(std::vector<std::string>& env, std::string entry) {
  auto same = [&](const std::string& e) { return env_name(e) == env_name(entry); };
  auto it = std::find_if(env.begin(), env.end(), same);
  if (it != env.end()) {
    *it = std::move(entry);
  } else {
    env.push_back(std::move(entry));
  }
}

std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view name = env_name(*e);
    // The locale and the size must come from the test, never from the shell
    // that happened to run it (terminfo prefers LINES and COLUMNS to the pty).
    if (name == "LANG" || name.starts_with("LC_") || name == "LINES" || name == "COLUMNS") {
      continue;
    }
    env.emplace_back(*e);
  }
  env_set(env, "TERM=xterm-256color");
  env_set(env, "LANG=C.UTF-8");
  env_set(env, "LC_ALL=C.UTF-8");
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) {
      env_set(env, change);
    } else {
      std::erase_if(env, [&](const std::string& e) { return env_name(e) == change; });
    }
  }
  return env;
}

// The file execve() should run for `name`: itself when it holds a '/',
// otherwise the first executable of that name in PATH.
std::string resolve_command(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return name;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}


int poll_timeout(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
      timeout.count(), 0, std::numeric_limits<int>::max()));
}

// Tells the parent why the child cannot run the program, and ends it.
[[noreturn]] void fail_child(int error_pipe) {
  const int err = errno;
  if (write(error_pipe, &err, sizeof err) < 0) {
    // Nothing left to tell it with.
  }
  _exit(127);
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void exec_child(int slave, int stdin_fd, int stdout_fd, int stderr_fd, int error_pipe,
                             const char* cwd, const char* file, char* const argv[],
                             char* const envp[]) {
  auto fail = [error_pipe] { fail_child(error_pipe); };
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) fail();
  for (int fd = 0; fd <= 2; ++fd) {
    if (dup2(slave, fd) < 0) fail();
  }
  if ((stdin_fd >= 0 && dup2(stdin_fd, 0) < 0) || (stdout_fd >= 0 && dup2(stdout_fd, 1) < 0) ||
      (stderr_fd >= 0 && dup2(stderr_fd, 2) < 0)) {
    fail();
  }
  // Whatever the test process ignores, blocks or handles, the program starts
  // as it would from a shell.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Descriptors the test left inheritable stay with the test.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  if (cwd != nullptr && chdir(cwd) < 0) fail();
  execve(file, argv, envp);
  fail_child(error_pipe);
}

}  // namespace

// ---- UniqueFd ----

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() { return std::exchange(fd_, -1); }

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

// ---- ExitStatus ----

std::string ExitStatus::describe() const {
  switch (how) {
    case How::running:
      return "still running";
    case How::exited:
      return "exited with status " + std::to_string(code);
    case How::killed:
      return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  return out << status.describe();
}

// ---- PtyTerminal: start and end ----

PtyTerminal::PtyTerminal(const std::string& program, const std::vector<std::string>& args,
                         const PtyOptions& options)
    : emulator_(options.rows, options.cols), answers_(options.answers) {
  // The emulator's key bytes and its answers to queries go to the program.
  emulator_.send_output_to([this](std::string_view bytes) { send(bytes); });

  // Everything the child needs is made here, before the fork.
  std::vector<std::string> argv = options.wrapper;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string file = resolve_command(argv.front());
  std::vector<std::string> env = child_environment(options.env);
  std::vector<char*> argv_ptrs = c_strings(argv);
  std::vector<char*> env_ptrs = c_strings(env);

  UniqueFd stdin_fd;
  if (!options.stdin_path.empty()) {
    stdin_fd.reset(open(options.stdin_path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!stdin_fd.valid()) throw_errno("open " + options.stdin_path);
  }
  UniqueFd stdout_fd;
  if (!options.stdout_path.empty()) {
    stdout_fd.reset(open(options.stdout_path.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
    if (!stdout_fd.valid()) throw_errno("open " + options.stdout_path);
    if (options.stdout_nonblocking && fcntl(stdout_fd.get(), F_SETFL, O_NONBLOCK) < 0) throw_errno("fcntl");
  }
  stderr_file_.reset(memfd_create("child-stderr", MFD_CLOEXEC));
  if (!stderr_file_.valid()) throw_errno("memfd_create");

  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.reported_rows > 0 ? options.reported_rows : options.rows);
  size.ws_col = static_cast<unsigned short>(options.reported_cols > 0 ? options.reported_cols : options.cols);
  const termios* modes = options.modes ? &*options.modes : nullptr;
  if (openpty(&master, &slave, nullptr, modes, &size) < 0) {
    throw_errno("openpty");
  }
  master_.reset(master);
  slave_.reset(slave);
  set_cloexec(master);
  set_cloexec(slave);
  if (tcgetattr(slave, &initial_modes_) < 0) throw_errno("tcgetattr");
  const int flags = fcntl(master, F_GETFL);
  if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) < 0) throw_errno("fcntl(O_NONBLOCK)");

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) < 0) throw_errno("pipe2");
  UniqueFd error_read(pipe_fds[0]);
  UniqueFd error_write(pipe_fds[1]);

  pid_ = fork();
  if (pid_ < 0) throw_errno("fork");
  if (pid_ == 0) {
    exec_child(slave, stdin_fd.get(), stdout_fd.get(), options.stderr_on_terminal ? -1 : stderr_file_.get(),
               error_write.get(),
               options.cwd.empty() ? nullptr : options.cwd.c_str(), file.c_str(),
               argv_ptrs.data(), env_ptrs.data());
  }
  error_write.reset();

  // The pipe closes on a successful exec; otherwise it brings the errno.
  int child_errno = 0;
  ssize_t got;
  do {
    got = read(error_read.get(), &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    status_.how = ExitStatus::How::exited;
    errno = child_errno;
    throw_errno("cannot start " + file);
  }

  // By syscall: glibc 2.36's <sys/pidfd.h> lacks extern "C" for C++.
  pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0U)));
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !finished()) {
    // Not yet reaped, so the pid still names our child and its group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// ---- Keys ----

void PtyTerminal::send(std::string_view bytes) {
  if (!master_.valid()) return;
  pending_.append(bytes);
  write_pending();
}

void PtyTerminal::type(std::string_view text) {
  for (const char32_t c : utf8::decode(text)) unichar(c);
}

void PtyTerminal::write_pending() {
  while (!pending_.empty() && master_.valid()) {
    const ssize_t n = write(master_.get(), pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;  // the pty's input queue is full; poll() says when it has room
    } else {
      pending_.clear();  // nobody will read these any more
      return;
    }
  }
}

// ---- Reading the program's output ----

// A request that began in an earlier read is found once its last byte came.
void PtyTerminal::answer_requests(std::size_t first) {
  for (const auto& [request, answer] : answers_) {
    std::size_t at = first >= request.size() ? first - request.size() + 1 : 0;
    while ((at = output_.find(request, at)) != std::string::npos) {
      send(answer);
      at += request.size();
    }
  }
}

std::size_t PtyTerminal::drain() {
  std::size_t total = 0;
  if (!master_.valid() || output_ended_) return total;
  char buffer[4096];
  // Bounded, so that a program that never stops writing cannot hold a wait
  // past its deadline.
  for (int reads = 0; reads < 256; ++reads) {
    const ssize_t n = read(master_.get(), buffer, sizeof buffer);
    if (n > 0) {
      const auto count = static_cast<std::size_t>(n);
      total += count;
      bytes_received_ += count;
      output_.append(buffer, count);
      emulator_.feed(std::string_view(buffer, count));
      answer_requests(output_.size() - count);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      output_ended_ = true;  // EIO (or end of file): no slave is left
      break;
    }
  }
  return total;
}

bool PtyTerminal::try_reap() {
  if (finished()) return true;
  int raw = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &raw, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  if (WIFSIGNALED(raw)) {
    status_.how = ExitStatus::How::killed;
    status_.signal = WTERMSIG(raw);
  } else {
    status_.how = ExitStatus::How::exited;
    status_.code = WEXITSTATUS(raw);
  }
  pidfd_.reset();
  // From now on the master reads end of file once every other holder of
  // the slave has closed it, after the last byte written through it.
  slave_.reset();
  return true;
}

void PtyTerminal::step(std::chrono::milliseconds timeout) {
  write_pending();
  pollfd fds[2];
  nfds_t count = 0;
  if (master_.valid() && !output_ended_) {
    const short events = static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT));
    fds[count++] = pollfd{master_.get(), events, 0};
  }
  int wait_ms = poll_timeout(timeout);
  if (!finished()) {
    if (pidfd_.valid()) {
      fds[count++] = pollfd{pidfd_.get(), POLLIN, 0};
    } else {
      wait_ms = std::min(wait_ms, 10);  // no pidfd: look for the child's end now and then
    }
  }
  // EINTR only shortens the wait; the callers loop until their deadline.
  poll(count > 0 ? fds : nullptr, count, wait_ms);
  try_reap();
  drain();
  write_pending();
}

void PtyTerminal::pump(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  drain();
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    step(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
  }
}

bool PtyTerminal::wait_until(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    drain();
    write_pending();
    if (done()) return true;
    if (output_at_end()) return false;  // the screen cannot change any more
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // The condition may look at more than the screen (a pipe, a file): it is
    // tried again at least this often, whether or not output came.
    constexpr std::chrono::milliseconds recheck{20};
    step(std::min(recheck, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
  }
}

bool PtyTerminal::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return screen_text().find(text) != std::string::npos; }, timeout);
}

bool PtyTerminal::wait_for_row(int row, std::string_view text,
                               std::chrono::milliseconds timeout) {
  return wait_until([&] { return row_text(row) == text; }, timeout);
}

ExitStatus PtyTerminal::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    drain();
    write_pending();
    if (try_reap() && output_at_end()) return status_;
    const auto now = Clock::now();
    if (now >= deadline) return status_;
    step(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
  }
}

// ---- The terminal and the child ----

void PtyTerminal::resize(int rows, int cols) {
  drain();  // what was written for the old size is read at the old size
  resize_during_output(rows, cols);
}

void PtyTerminal::resize_during_output(int rows, int cols) {
  emulator_.resize(rows, cols);
  if (!master_.valid()) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_.get(), TIOCSWINSZ, &size) < 0) throw_errno("ioctl(TIOCSWINSZ)");
}

void PtyTerminal::signal(int sig) {
  // Once reaped, the pid may belong to someone else.
  if (!finished() && kill(pid_, sig) < 0) throw_errno("kill");
}

void PtyTerminal::stop_output() {
  if (slave_.valid() && tcflow(slave_.get(), TCOOFF) < 0) throw_errno("tcflow(TCOOFF)");
}

void PtyTerminal::start_output() {
  if (slave_.valid() && tcflow(slave_.get(), TCOON) < 0) throw_errno("tcflow(TCOON)");
}

void PtyTerminal::hang_up() {
  drain();
  pending_.clear();
  master_.reset();
}

termios PtyTerminal::termios_now() const {
  termios modes{};
  // On the master, the modes are the slave's, also once the slave is closed.
  if (tcgetattr(master_.get(), &modes) < 0) throw_errno("tcgetattr");
  return modes;
}

void PtyTerminal::set_termios(const termios& modes) {
  if (tcsetattr(slave_.get(), TCSANOW, &modes) < 0) throw_errno("tcsetattr");
}

std::string PtyTerminal::stderr_text() const {
  struct stat info {};
  if (fstat(stderr_file_.get(), &info) < 0) throw_errno("fstat");
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pread(stderr_file_.get(), text.data() + done, text.size() - done,
                            static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

}  // namespace e2e
