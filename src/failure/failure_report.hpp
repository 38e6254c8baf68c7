#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/console.hpp"

namespace failure {

// The report of the failure in the failure state as text: 'Error', the
// number and, for an ordinary failure, ' at pgm-ctr:' and its call site, each
// number with its sign character (a space), as in "Error 53 at pgm-ctr: 559".
// Held in a buffer of its own: a report needs no memory.
class FailureReportText {
 public:
  FailureReportText();
  [[nodiscard]] std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  void add(std::string_view text);
  void add_number(unsigned number);

  std::array<char, 32> bytes_;  // only the first length_ bytes are ever read
  std::size_t length_ = 0;
};

// Writes the report on the console: always a line end first, then the
// report's text. No line break follows.
void print_failure_report(console::Console& console);

}  // namespace failure
