#include "host/os_calls.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "host/signals.hpp"
#include "host/terminal_session.hpp"

namespace host {

namespace {

// True when the directory that would hold the path exists. A working
// directory that was removed still answers stat, but with no links left.
bool directory_of_path_exists(const char* path) {
  const std::string name(path);
  const auto slash = name.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_nlink > 0;
}

SysResult success(long value) { return SysResult{value, 0, 0, std::nullopt}; }

SysResult last_error(const char* path = nullptr) { return refusal(errno, path); }

// Runs a system call again while a signal interrupts it; a termination
// signal ends the program on the way, and a resize is drawn at once, even
// while the call waits for a device.
template <typename Call>
long retrying(Call call) {
  for (;;) {
    const long result = call();
    if (result >= 0 || errno != EINTR) return result;
    end_if_signalled();
    show_pending_output();
  }
}

SysResult open_with(const char* path, int flags, mode_t mode = 0) {
  const long handle = retrying([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
  return handle < 0 ? last_error(path) : success(handle);
}

// A handle left in non-blocking mode by the caller (a pipe as standard
// output) is waited on as a blocking one would wait.
void wait_until_writable(int handle) {
  pollfd wait{handle, POLLOUT, 0};
  retrying([&] { return static_cast<long>(::poll(&wait, 1, -1)); });
}

}  // namespace

std::uint16_t dos_error_code(int error, const char* path) {
  switch (error) {
    case 0: return 0;
    case ENOENT: return path != nullptr && !directory_of_path_exists(path) ? 3 : 2;
    case ENOTDIR: case ELOOP: case ENAMETOOLONG: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: case EEXIST: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ENXIO: case ENODEV: return 20;
    case EROFS: return 19;
    case EBUSY: case EAGAIN: return 32;
    case EIO: return 31;
    case ENOSPC: case EDQUOT: return 5;
    default: return 34;  // above 33: any other
  }
}

SysResult refusal(int error, const char* path) {
  return SysResult{-1, error, dos_error_code(error, path), std::nullopt};
}

SysResult open_for_reading(const char* path) { return open_with(path, O_RDONLY); }

SysResult open_for_writing(const char* path) { return open_with(path, O_WRONLY); }

SysResult create_file(const char* path) {
  return open_with(path, O_WRONLY | O_CREAT, 0666);
}

SysResult device_information(int handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return last_error();
  const bool stream = S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
  return success(stream ? device_bit : 0);
}

SysResult same_file(int handle, int other) {
  struct stat first {};
  struct stat second {};
  if (::fstat(handle, &first) != 0 || ::fstat(other, &second) != 0) return last_error();
  return success(first.st_dev == second.st_dev && first.st_ino == second.st_ino ? 1 : 0);
}

SysResult read_bytes(int handle, void* buffer, std::size_t count) {
  const long got = retrying([&] { return ::read(handle, buffer, count); });
  return got < 0 ? last_error() : success(got);
}

SysResult write_bytes(int handle, const void* bytes, std::size_t count) {
  const auto* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (written < count) {
    const long put = retrying([&] { return ::write(handle, next + written, count - written); });
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_until_writable(handle);
      continue;
    }
    if (put < 0) {
      SysResult result = last_error();
      result.value = static_cast<long>(written);
      return result;
    }
    if (put == 0) break;
    written += static_cast<std::size_t>(put);
    // A write cut short by a signal: a termination signal ends the program
    // here, before the next write waits again.
    if (written < count) end_if_signalled();
  }
  return success(static_cast<long>(written));
}

SysResult seek_to(int handle, std::int64_t position) {
  return ::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0 ? last_error() : success(position);
}

SysResult cut_at_current_position(int handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return last_error();
  if (!S_ISREG(status.st_mode)) return success(0);
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) return last_error();
  if (retrying([&] { return static_cast<long>(::ftruncate(handle, position)); }) != 0) return last_error();
  return success(static_cast<long>(position));
}

SysResult close_handle(int handle) {
  // Linux releases the handle even when close reports an error; never retry.
  return ::close(handle) != 0 && errno != EINTR ? last_error() : success(0);
}

bool standard_output_is_terminal() { return ::isatty(standard_output) != 0; }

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
