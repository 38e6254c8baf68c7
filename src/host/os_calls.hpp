#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

class SignalHandling;

// A call that may keep the program waiting (a device's or a stream's read or
// write, an open of a FIFO for writing) is given the run's signal handling:
// it waits where a termination signal ends the wait, whenever it lands, and
// a resize is drawn meanwhile. Given none, it waits as the system waits.

SysResult success(long value);
// The refusal for an errno value; the path, when given, tells a missing file
// from a missing directory.
SysResult refusal(int error, const char* path = nullptr);

// Opens an existing file read-only; never creates it. A FIFO's open does not
// wait for a writer: the first read waits for its bytes.
SysResult open_for_reading(const char* path);
// Opens an existing file write-only, without cutting it. A FIFO's open waits
// for a reader. A name that is not there is a missing file, whatever is
// missing of its path: the create that follows tells them apart.
SysResult open_for_writing(const char* path, SignalHandling* signals);
// Creates a file for writing (mode 0666 less the umask); a dangling symbolic
// link creates its target, as the shell's ">" does.
SysResult create_file(const char* path);
// The standard handles 0, 1 and 2 that the program was started without.
class ClosedAtStart {
 public:
  void note(int handle) { closed_[static_cast<std::size_t>(handle)] = true; }
  [[nodiscard]] bool holds(int handle) const {
    return handle >= 0 && handle <= 2 && closed_[static_cast<std::size_t>(handle)];
  }

 private:
  std::array<bool, 3> closed_{};
};

// A handle of its own on what the standard handle reaches, sharing its
// position. One that the program was started without is refused as a bad
// handle: the /dev/null put in its place is no stream the caller gave.
SysResult duplicate_handle(int handle, const ClosedAtStart& closed);

// What a handle reaches, as the readers and writers tell it apart: a file
// that can be sought (a regular file, or a block device), a character device
// (a terminal, a device node), or a stream that can only be read or written
// in order (a pipe, a FIFO, a socket). Whether input has ended the readers
// learn by reading.
enum class FileType : long { seekable_file, character_device, stream };
// Which regular file a handle reaches, and how long it is.
struct RegularFile {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  [[nodiscard]] bool same_file_as(const RegularFile& other) const {
    return device == other.device && inode == other.inode;
  }
};
// The handle's type in value; for a regular file, which one in `regular`,
// which stays none otherwise.
SysResult file_type(int handle, std::optional<RegularFile>& regular);

// 1 when both handles reach the same regular file (device and inode), 0
// otherwise: a terminal, a pipe or a socket on both sides is no conflict.
SysResult same_file(int handle, int other);

// What the path reaches (its links followed), as file_type tells it: which
// regular file in `regular`, none for anything else; a refusal when it
// reaches nothing. Only looks: no file is opened.
SysResult file_type_at(const char* path, std::optional<RegularFile>& regular);

// Where the handle stands: the offset that the next read starts from.
SysResult current_position(int handle);

// Reads up to count bytes, waiting on a non-blocking handle that has none yet.
// Given the signal handling, it waits for the bytes first, then reads what
// is there.
SysResult read_bytes(int handle, void* bytes, std::size_t count, SignalHandling* signals);
// Writes all bytes, continuing a partial write and waiting on a non-blocking
// handle that has no room; a refusal after some bytes went out (a write that
// took none of the rest among them) gives the count written in value along
// with the condition. Given the signal handling, it goes in pieces that the
// handle takes whole once it reports room.
SysResult write_bytes(int handle, const void* bytes, std::size_t count, SignalHandling* signals);
SysResult seek_to(int handle, std::int64_t position);
// Cuts a regular file to the length; other kinds are left alone.
SysResult cut_to(int handle, std::int64_t length);
SysResult close_handle(int handle);

// The terminal device a handle reaches, however it was opened (an open of
// /dev/tty has the number of /dev/tty itself; the terminal driver knows which
// terminal it stands for); none for a handle that is no terminal.
std::optional<unsigned int> terminal_device(int handle);

// True when the handle reaches the program's own terminal: the console's
// terminal device while the dialogue runs on it, the controlling terminal
// when there is none.
bool is_program_terminal(int handle, std::optional<unsigned int> console_terminal);

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;
bool is_terminal(int handle);

// Opens /dev/null on each of the standard handles 0, 1 and 2 that the
// program was started without, as careful programs do: otherwise the next
// open would take that number, and "CONS:" would write into the terminal or
// the text file that happened to get handle 1. The handles filled are
// given back: a run that needs one of them fails instead of reading or
// writing the stand-in.
ClosedAtStart fill_closed_standard_handles();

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
