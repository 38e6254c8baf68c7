#pragma once

#include <cstdint>

namespace host {

// What became of a request, in the program's own words. Every errno the
// system gives is sorted here, in this one place; what a condition means for
// a file, a printer or a serial port is decided above.
enum class Condition : std::uint8_t {
  none,            // the request went through
  file_not_found,  // ENOENT while the directory that would hold it exists
  path_not_found,  // ENOENT with a directory of the path missing; ENOTDIR, ELOOP, ENAMETOOLONG
  no_free_handle,  // EMFILE, ENFILE
  access_refused,  // EACCES, EPERM, EISDIR, ETXTBSY, EEXIST
  bad_handle,      // EBADF
  out_of_memory,   // ENOMEM
  no_such_device,  // ENXIO, ENODEV
  read_only,       // EROFS
  busy,            // EBUSY: held by another program
  would_wait,      // EAGAIN: a lock is held, or a device is not taking data
  io_fault,        // EIO
  no_room,         // ENOSPC, EDQUOT, EFBIG
  took_nothing,    // a write that took no byte of what was left
  broken_pipe,     // EPIPE
  timed_out,       // ETIMEDOUT
  not_a_terminal,  // ENOTTY
  other,           // anything else
};

// The condition of an errno value (0 is none). For ENOENT the path, when
// given, tells a missing file from a missing directory of the path.
Condition condition_of(int error, const char* path = nullptr);

}  // namespace host
