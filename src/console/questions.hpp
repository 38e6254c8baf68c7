#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.hpp"
#include "console/console.hpp"
#include "console/text_reading.hpp"

namespace console {

// Shows the prompt at the cursor exactly as it is, takes an answer line and
// ends the row; returns the line's text answer.
base::Text ask_text(Console& console, std::string_view prompt);

// The same, returning the line's number answer. A value that does not fit a
// 16-bit integer records failure 6 as the pending failure, for the test that
// follows the question; 0 is returned then, and never used.
std::int16_t ask_number(Console& console, std::string_view prompt);

}  // namespace console
