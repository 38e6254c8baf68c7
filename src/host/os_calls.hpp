#pragma once

#include <cstddef>
#include <memory>

#include "host/os_conditions.hpp"

struct termios;

// The requests for the program's files and devices, one system call (or a
// few) each. A serial port's requests are in serial_port.hpp; the terminal,
// the signals and the process facts make calls of their own. The gateway
// above (run_os_request) counts each request and numbers a refusal. No call
// here raises or throws.
namespace host {

// What a request gave: its value (a handle, a count of bytes, a position,
// device information), or the condition of its refusal.
struct SysResult {
  long value = 0;
  Condition condition = Condition::none;
  [[nodiscard]] bool ok() const { return condition == Condition::none; }
};

SysResult success(long value);
// The refusal for an errno value; the path, when given, tells a missing file
// from a missing directory.
SysResult refusal(int error, const char* path = nullptr);

// Opens an existing file read-only; never creates it.
SysResult open_for_reading(const char* path);
// Opens an existing file write-only, without cutting it.
SysResult open_for_writing(const char* path);
// Creates a file for writing (mode 0666 less the umask); a dangling symbolic
// link creates its target, as the shell's ">" does.
SysResult create_file(const char* path);
// A handle of its own on what the handle reaches (standard input or output).
SysResult duplicate_handle(int handle);

// The device information word of a handle: bit 7 set for a character device
// (a terminal, a device node, a pipe or a socket: a stream that cannot seek),
// every other bit 0. Whether a stream's input has ended the readers learn by
// reading.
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

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;
bool is_terminal(int handle);

// Opens /dev/null on each of the standard handles 0, 1 and 2 that the
// program was started without, as careful programs do: otherwise the next
// open would take that number, and "CONS:" would write into the terminal or
// the text file that happened to get handle 1. A closed standard output thus
// discards what "CONS:" sends.
void fill_closed_standard_handles();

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
