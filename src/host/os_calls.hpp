#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

struct termios;

// The only code of the program that calls the operating system for files and
// devices. Each call is one request; the failure gateway (run_os_request)
// numbers a refusal. No call here raises or throws.
namespace host {

// What a request gave: its value (a handle, a count of bytes, a position,
// device information), or a refusal with errno and the matching extended
// error code.
struct SysResult {
  long value = 0;
  int error = 0;  // errno; 0 when the request succeeded
  std::uint16_t dos_code = 0;
  std::optional<std::uint8_t> device_error;  // a device-level fault, when one was signalled
  [[nodiscard]] bool ok() const { return error == 0; }
};

// The extended error code of an errno value. For ENOENT the path tells a
// missing file (2) from a missing directory of the path (3).
std::uint16_t dos_error_code(int error, const char* path = nullptr);

SysResult refusal(int error, const char* path = nullptr);

// Opens an existing file read-only; never creates it.
SysResult open_for_reading(const char* path);
// Opens an existing file write-only, without cutting it.
SysResult open_for_writing(const char* path);
// Creates a file for writing (mode 0666 less the umask); a dangling symbolic
// link creates its target, as the shell's ">" does.
SysResult create_file(const char* path);

// The device information word of a handle: bit 7 for a character device (a
// terminal, a device node, a pipe or a socket: a stream that cannot seek),
// bit 6 while its input has not ended, which the readers learn by reading.
inline constexpr long device_bit = 0x80;
SysResult device_information(int handle);

// 1 when both handles reach the same file (device and inode), 0 otherwise.
SysResult same_file(int handle, int other);

SysResult read_bytes(int handle, void* buffer, std::size_t count);
// Writes all bytes, continuing a partial write and waiting on a non-blocking
// handle that has no room; a refusal after some bytes
// went out gives the count written in value along with the error.
SysResult write_bytes(int handle, const void* bytes, std::size_t count);
SysResult seek_to(int handle, std::int64_t position);
// Cuts a regular file at its current position; other kinds are left alone.
SysResult cut_at_current_position(int handle);
SysResult close_handle(int handle);

inline constexpr int standard_output = 1;
bool standard_output_is_terminal();

// Puts a terminal that is read as the text file in raw mode for as long as
// it lives, then back in the modes it was found in. Other handles are left
// alone.
class RawInput {
 public:
  RawInput();
  explicit RawInput(int handle);
  RawInput(RawInput&& other) noexcept;
  RawInput& operator=(RawInput&& other) noexcept;
  ~RawInput();

 private:
  void restore();
  int handle_ = -1;
  std::unique_ptr<struct termios> saved_;
};

// Owns a handle; closes it on destruction unless it was released to be
// closed by a request of its own.
class Handle {
 public:
  Handle() = default;
  explicit Handle(int handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept;
  ~Handle();
  [[nodiscard]] int get() const { return handle_; }
  [[nodiscard]] bool open() const { return handle_ >= 0; }
  int release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }

 private:
  int handle_ = -1;
};

}  // namespace host
