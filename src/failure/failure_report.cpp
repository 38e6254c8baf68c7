#include "failure/failure_report.hpp"

#include <charconv>
#include <cstdint>

#include "base/failure_state.hpp"
#include "console/console.hpp"

namespace failure {

namespace {
// The number form: a sign character (space or '-'), then the digits.
void print_number(std::uint16_t number) {
  char digits[8] = {' '};
  const auto end = std::to_chars(digits + 1, digits + sizeof digits, number).ptr;
  console::print_text({digits, static_cast<std::size_t>(end - digits)});
}
}  // namespace

void print_failure_report() {
  const FailureState& state = failure_state();
  console::active_console().screen.set_cursor_visible(false);
  console::end_line();
  console::print_text("Error");
  print_number(state.failure_number);
  if (state.failure_position != 0) {
    console::print_text(" at pgm-ctr:");
    print_number(state.failure_position);
  }
}

}  // namespace failure
