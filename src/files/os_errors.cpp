#include "files/os_errors.hpp"

#include <array>

namespace failure {

namespace {
// Indexed by the extended error code.
constexpr std::array<FailureNumber, 32> failure_of_os_error = {
    unexplained_os_error,       // 0 no error code available
    access_refused,             // 1 function not supported
    file_not_found,             // 2 file not found
    path_not_found,             // 3 path not found
    no_free_handle,             // 4 too many open files
    access_refused,             // 5 access denied
    unexplained_os_error,       // 6 invalid handle
    damaged_bookkeeping,        // 7 memory control blocks destroyed
    out_of_memory,              // 8 insufficient memory
    damaged_bookkeeping,        // 9 invalid memory block address
    damaged_bookkeeping,        // 10 invalid environment
    unexplained_os_error,       // 11 invalid format
    unexplained_os_error,       // 12 invalid access code
    unexplained_os_error,       // 13 invalid data
    no_such_device,             // 14 reserved
    no_such_device,             // 15 invalid drive
    access_refused,             // 16 attempt to remove the current directory
    not_same_device,            // 17 not the same device
    file_not_found,             // 18 no more files
    write_protected_or_locked,  // 19 disk write-protected
    no_such_device,             // 20 unit not recognised
    drive_not_ready,            // 21 drive not ready
    unexplained_os_error,       // 22 command not recognised
    medium_fault,               // 23 data error (CRC)
    unexplained_os_error,       // 24 bad request structure length
    medium_fault,               // 25 seek error
    medium_fault,               // 26 media type not recognised
    medium_fault,               // 27 sector not found
    out_of_paper,               // 28 printer out of paper
    medium_fault,               // 29 write fault
    medium_fault,               // 30 read fault
    device_fault,               // 31 general failure
};

constexpr std::uint16_t first_device_condition = 19;
constexpr std::uint8_t device_condition_count = 13;
}  // namespace

FailureNumber os_error_to_failure(std::uint16_t code) {
  if (code < failure_of_os_error.size()) return failure_of_os_error[code];
  if (code <= 33) return write_protected_or_locked;  // sharing or lock violation
  return access_refused;
}

FailureNumber device_error_to_failure(std::uint8_t code) {
  if (code < device_condition_count) {
    return failure_of_os_error[first_device_condition + code];
  }
  return unexplained_os_error;
}

}  // namespace failure
