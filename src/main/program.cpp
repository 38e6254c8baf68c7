#include "main/program.hpp"

#include <new>

#include "base/failure_state.hpp"
#include "failure/failure_report.hpp"
#include "failure/program_end.hpp"
#include "files/open_files.hpp"
#include "main/main_sequence.hpp"

namespace main_sequence {

int run_program(console::Console& console) {
  const console::UseConsole use(console);
  failure::reset_failure_state();
  try {
    try {
      run_main_sequence();
    } catch (const std::bad_alloc&) {
      failure::raise_failure(failure::out_of_memory);
    }
  } catch (const failure::FailureRaised&) {
    failure::print_failure_report();
  }
  failure::end_program();
  files::release_remaining_files();
  return 0;
}

}  // namespace main_sequence
