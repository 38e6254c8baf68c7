#include "host/os_calls.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "host/signals.hpp"

namespace host {

namespace {

SysResult last_error(const char* path = nullptr) { return refusal(errno, path); }

// Runs a system call again while a signal interrupts it; given the signal
// handling, a termination signal ends the program on the way, and a resize
// is drawn at once, even while the call waits for a device.
template <typename Call>
long retrying(Call call, SignalHandling* signals = nullptr) {
  for (;;) {
    const long result = call();
    if (result >= 0 || errno != EINTR) return result;
    if (signals != nullptr) signals->after_interrupted_wait();
  }
}

// Whether a name that is not there is told a missing file or a missing
// directory of its path, which takes a look at the directory.
enum class Missing : bool { file, told_apart };

SysResult open_with(const char* path, int flags, mode_t mode, Missing missing) {
  const long handle = retrying([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
  if (handle >= 0) return success(handle);
  return missing == Missing::told_apart ? last_error(path) : last_error();
}

// A wait in poll's manner (a handle of -1: the time alone), through the
// signal handling when given one.
int wait_for(int handle, short events, int timeout_ms, SignalHandling* signals) {
  if (signals != nullptr) return signals->wait_for_handle(handle, events, timeout_ms);
  pollfd wait{handle, events, 0};
  return ::poll(&wait, handle < 0 ? 0 : 1, timeout_ms);
}

// Waits until the handle is ready for the events. Given the signal handling,
// a termination signal ends the program instead, whether it landed before
// the wait or during it, and a resize is drawn at once.
void wait_until_ready(int handle, short events, SignalHandling* signals) {
  while (wait_for(handle, events, -1, signals) < 0 && errno == EINTR) {
    if (signals != nullptr) signals->after_interrupted_wait();
  }
}

// What a pipe takes whole once it reports room: a piece no larger never
// makes a write wait.
constexpr std::size_t piece_taken_at_once = PIPE_BUF;

// How often an open of a FIFO for writing looks again for a reader: the
// system offers no wait for one.
constexpr int reader_wait_ms = 20;

// Opens without waiting, then takes the handle back to blocking mode, so that
// a FIFO's open never waits for its other end.
SysResult open_at_once(const char* path, int flags, Missing missing) {
  const SysResult opened = open_with(path, flags | O_NONBLOCK, 0, missing);
  if (opened.ok()) ::fcntl(static_cast<int>(opened.value), F_SETFL, 0);
  return opened;
}

bool is_fifo(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool would_wait(long result) { return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); }

}  // namespace

SysResult success(long value) { return SysResult{value, Condition::none}; }

SysResult refusal(int error, const char* path) { return SysResult{-1, condition_of(error, path)}; }

// A FIFO read by a blocking handle waits in its reads for a writer's bytes.
SysResult open_for_reading(const char* path) { return open_at_once(path, O_RDONLY, Missing::told_apart); }

SysResult open_for_writing(const char* path, SignalHandling* signals) {
  for (;;) {
    // A name that is not there is the create's to tell apart.
    const SysResult opened = open_at_once(path, O_WRONLY, Missing::file);
    // A FIFO without a reader yet; for a device the same refusal is no unit.
    if (opened.condition != Condition::no_such_device || !is_fifo(path)) return opened;
    wait_for(-1, 0, reader_wait_ms, signals);
    if (signals != nullptr) signals->end_if_signalled();
  }
}

SysResult create_file(const char* path) {
  return open_with(path, O_WRONLY | O_CREAT, 0666, Missing::told_apart);
}

bool is_terminal(int handle) { return ::isatty(handle) != 0; }

std::optional<unsigned int> terminal_device(int handle) {
  unsigned int device = 0;
  if (::ioctl(handle, TIOCGDEV, &device) != 0) return std::nullopt;
  return device;
}

bool is_program_terminal(int handle, std::optional<unsigned int> console_terminal) {
  std::optional<unsigned int> ours = console_terminal;
  if (!ours) {
    const Handle controlling(::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!controlling.open()) return false;
    ours = terminal_device(controlling.get());
  }
  return ours && terminal_device(handle) == ours;
}

SysResult duplicate_handle(int handle, const ClosedAtStart& closed) {
  if (closed.holds(handle)) return refusal(EBADF);
  const long duplicate = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
  return duplicate < 0 ? last_error() : success(duplicate);
}

SysResult file_type(int handle, std::optional<RegularFile>& regular) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return last_error();
  FileType type = FileType::seekable_file;
  if (S_ISCHR(status.st_mode)) type = FileType::character_device;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) type = FileType::stream;
  if (S_ISREG(status.st_mode)) regular = RegularFile{status.st_dev, status.st_ino, status.st_size};
  return success(static_cast<long>(type));
}

SysResult same_file(int handle, int other) {
  struct stat first {};
  struct stat second {};
  if (::fstat(handle, &first) != 0 || ::fstat(other, &second) != 0) return last_error();
  const bool both_regular = S_ISREG(first.st_mode) && S_ISREG(second.st_mode);
  return success(both_regular && first.st_dev == second.st_dev && first.st_ino == second.st_ino ? 1 : 0);
}

SysResult file_type_at(const char* path, std::optional<RegularFile>& regular) {
  struct stat status {};
  if (::stat(path, &status) != 0) return last_error(path);
  if (S_ISREG(status.st_mode)) regular = RegularFile{status.st_dev, status.st_ino, status.st_size};
  return success(0);
}

SysResult current_position(int handle) {
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  return position < 0 ? last_error() : success(static_cast<long>(position));
}

SysResult read_bytes(int handle, void* bytes, std::size_t count, SignalHandling* signals) {
  for (bool wait_first = signals != nullptr;; wait_first = true) {
    if (wait_first) wait_until_ready(handle, POLLIN, signals);
    const long got = retrying([&] { return ::read(handle, bytes, count); }, signals);
    if (!would_wait(got)) return got < 0 ? last_error() : success(got);
  }
}

SysResult write_bytes(int handle, const void* bytes, std::size_t count, SignalHandling* signals) {
  const auto* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  bool wait_first = signals != nullptr;
  while (written < count) {
    if (wait_first) wait_until_ready(handle, POLLOUT, signals);
    const std::size_t piece = wait_first ? std::min(count - written, piece_taken_at_once) : count - written;
    const long put = retrying([&] { return ::write(handle, next + written, piece); }, signals);
    if (would_wait(put)) {
      wait_first = true;
      continue;
    }
    if (put < 0) {
      SysResult result = last_error();
      result.value = static_cast<long>(written);
      return result;
    }
    if (put == 0) return SysResult{static_cast<long>(written), Condition::took_nothing};
    written += static_cast<std::size_t>(put);
    // A write cut short by a signal: a termination signal ends the program
    // here, before the next write waits again.
    if (written < count && signals != nullptr) signals->end_if_signalled();
  }
  return success(static_cast<long>(written));
}

SysResult seek_to(int handle, std::int64_t position) {
  return ::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0 ? last_error() : success(position);
}

SysResult cut_to(int handle, std::int64_t length) {
  if (retrying([&] { return static_cast<long>(::ftruncate(handle, static_cast<off_t>(length))); }) != 0) {
    return last_error();
  }
  return success(0);
}

SysResult close_handle(int handle) {
  // Linux releases the handle even when close reports an error; never retry.
  return ::close(handle) != 0 && errno != EINTR ? last_error() : success(0);
}

ClosedAtStart fill_closed_standard_handles() {
  ClosedAtStart closed;
  for (int handle = 0; handle <= 2; ++handle) {
    if (::fcntl(handle, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one: the handles below it are open.
    ::open("/dev/null", O_RDWR);
    closed.note(handle);
  }
  return closed;
}

RawInput::RawInput() = default;

RawInput::RawInput(int handle) {
  auto saved = std::make_unique<struct termios>();
  if (::tcgetattr(handle, saved.get()) != 0) return;  // not a terminal
  struct termios raw = *saved;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(handle, TCSANOW, &raw) != 0) return;
  handle_ = handle;
  saved_ = std::move(saved);
}

RawInput::RawInput(RawInput&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), saved_(std::move(other.saved_)) {}

RawInput& RawInput::operator=(RawInput&& other) noexcept {
  if (this != &other) {
    restore();
    handle_ = std::exchange(other.handle_, -1);
    saved_ = std::move(other.saved_);
  }
  return *this;
}

RawInput::~RawInput() { restore(); }

void RawInput::restore() {
  if (handle_ >= 0 && saved_) ::tcsetattr(handle_, TCSANOW, saved_.get());
  handle_ = -1;
}

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.release();
  }
  return *this;
}

Handle::~Handle() {
  if (handle_ >= 0) ::close(handle_);
}

}  // namespace host
