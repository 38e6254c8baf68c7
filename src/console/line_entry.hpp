#pragma once

#include <cstddef>

#include "base/text.hpp"
#include "console/console.hpp"

namespace console {

// An answer line holds at most this many bytes; further keys that would
// append are ignored.
inline constexpr std::size_t answer_line_limit = 255;

// Takes one answer line at the cursor: Enter ends it; Backspace and the Left
// arrow remove the last byte; Esc removes them all; every other key appends
// its code (0 for a key without one) and shows it. The cursor is shown while
// the line is typed. Enter itself is neither stored nor shown.
base::Text take_answer_line(Console& console);

}  // namespace console
