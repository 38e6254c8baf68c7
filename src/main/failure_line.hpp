#pragma once

#include "host/signals.hpp"
#include "main/main_sequence.hpp"

namespace main_sequence {

// Writes the report of the failure in the failure state to standard error as
// one line: "mkbook: ", the report as the dialogue shows it, the name of the
// file whose call failed, if a file's, and what the number means, as in
// "mkbook: Error 53 at pgm-ctr: 559: 'story.txt': file not found".
void write_failure_line(const Book& book, host::SignalHandling& signals);

}  // namespace main_sequence
