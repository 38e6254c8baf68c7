#include "failure/failure_explanations.hpp"

namespace failure {

std::string_view explain_failure(FailureNumber number) {
  switch (number) {
    case number_does_not_fit: return "number out of range";
    case out_of_memory: return "out of memory";
    case text_too_long: return "text longer than 32750 bytes (--split makes volumes)";
    case printer_timeout: return "printer cannot be reached";
    case out_of_paper: return "printer out of paper";
    case bad_file_number: return "bad file number";
    case file_not_open: return "file not open";
    case file_not_found: return "file not found";
    case wrong_device_direction: return "device cannot be used this way";
    case already_open: return "file or serial port in use";
    case device_fault: return "device fault";
    case disk_full: return "disk full";
    case no_data_left: return "no field left: spaces at the end of the text";
    case bad_file_name: return "file name not acceptable";
    case no_free_handle: return "too many open files";
    case no_such_device: return "no such device";
    case write_protected_or_locked: return "read-only, busy or locked";
    case access_refused: return "access refused";
    case path_not_found: return "path does not exist";
    default: return "unknown failure";
  }
}

}  // namespace failure
