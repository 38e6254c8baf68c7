#pragma once

namespace failure {

// Writes the report of the failure in the failure state on the console:
// always a line end first, then 'Error', the number and, for an ordinary
// failure, ' at pgm-ctr:' and its call site, each number with its sign
// character (a space). No line break follows.
void print_failure_report();

}  // namespace failure
