#include "failure/failure_explanations.hpp"

namespace failure {

std::string_view explain_failure(base::FailureNumber number) {
  switch (number) {
    case base::number_does_not_fit: return "number out of range";
    case base::out_of_memory: return "out of memory";
    case base::text_too_long: return "text longer than 32750 bytes (--split makes volumes)";
    case base::printer_timeout: return "printer cannot be reached";
    case base::out_of_paper: return "printer out of paper";
    case base::bad_file_number: return "bad file number";
    case base::file_not_open: return "file not open";
    case base::file_not_found: return "file not found";
    case base::wrong_device_direction: return "device cannot be used this way";
    case base::already_open: return "file or serial port in use";
    case base::device_fault: return "device fault";
    case base::disk_full: return "disk full";
    // A file's text ends at its end or at 1Ah; a device's only where a read
    // gives no byte, so 1Ah from it is always where no field can start.
    case base::no_data_left: return "no field left: spaces at the end of the text, or 1Ah from a device";
    case base::bad_file_name: return "file name not acceptable";
    case base::no_free_handle: return "too many open files";
    case base::no_such_device: return "no such device";
    case base::write_protected_or_locked: return "read-only, busy or locked";
    case base::access_refused: return "access refused";
    case base::path_not_found: return "path does not exist";
    default: return "unknown failure";
  }
}

}  // namespace failure
