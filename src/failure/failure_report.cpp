/*
 * Builds the failure report from the shared failure state and prints it on the console. The
 * constructor appends piece by piece, length_ marking the end so far.
 */
#include "failure/failure_report.hpp"

#include <charconv>
#include <cstring>

#include "base/failure_state.hpp"
#include "console/console.hpp"

namespace failure {

FailureReportText::FailureReportText() {
  const base::FailureState& state = base::failure_state();
  add("Error");
  add_number(state.failure_number);
  if (state.failure_position != 0) {
    add(" at pgm-ctr:");
    add_number(state.failure_position);
  }
}

// The text must fit in what is left of bytes_: the fixed pieces take 19 of its 32 bytes, leaving
// 13 for the digits of both numbers.
void FailureReportText::add(std::string_view text) {
  std::memcpy(bytes_.data() + length_, text.data(), text.size());
  length_ += text.size();
}

// The number form: a sign character (space or '-'), then the digits.
void FailureReportText::add_number(unsigned number) {
  add(" ");
  length_ = static_cast<std::size_t>(std::to_chars(bytes_.data() + length_, bytes_.data() + bytes_.size(), number).ptr -
                                     bytes_.data());
}

void print_failure_report(console::Console& console) {
  const FailureReportText report;
  console.screen.set_cursor_visible(false);
  console.end_line();
  console.print_text(report.text());
}

}  // namespace failure
