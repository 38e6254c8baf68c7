/*
 * Sorts errno values into the program's own conditions with a single switch; a value it does not
 * list becomes other. Only ENOENT needs more than the number: when a path is given, a stat of its
 * directory decides between a missing file and a missing directory. That stat may change errno,
 * but the result rests on the value passed in.
 */
#include "host/os_conditions.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace host {

namespace {

// True when the directory that would hold the path exists. A working
// directory that was removed still answers stat, but with no links left.
bool directory_of_path_exists(const char* path) {
  const std::string name(path);
  const auto slash = name.find_last_of('/');
  // Without a slash the working directory counts: "a.txt" gives ".", "/a.txt" gives "/", and
  // "/tmp/x/a.txt" gives "/tmp/x".
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_nlink > 0;
}

}  // namespace

Condition condition_of(int error, const char* path) {
  switch (error) {
    case 0: return Condition::none;
    case ENOENT:
      // A null path skips the look at the directory and counts as a missing file.
      return path != nullptr && !directory_of_path_exists(path) ? Condition::path_not_found
                                                                : Condition::file_not_found;
    case ENOTDIR: case ELOOP: case ENAMETOOLONG: return Condition::path_not_found;
    case EMFILE: case ENFILE: return Condition::no_free_handle;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: case EEXIST: return Condition::access_refused;
    case EBADF: return Condition::bad_handle;
    case ENOMEM: return Condition::out_of_memory;
    case ENXIO: case ENODEV: return Condition::no_such_device;
    case EROFS: return Condition::read_only;
    case EBUSY: return Condition::busy;
    case EAGAIN: return Condition::would_wait;
    case EIO: return Condition::io_fault;
    case ENOSPC: case EDQUOT: case EFBIG: return Condition::no_room;
    case EPIPE: return Condition::broken_pipe;
    case ETIMEDOUT: return Condition::timed_out;
    case ENOTTY: return Condition::not_a_terminal;
    default: return Condition::other;
  }
}

}  // namespace host
