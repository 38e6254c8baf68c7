#pragma once

#include <string_view>

#include "base/text.hpp"

namespace console {

// The text answer of an answer line: leading spaces, tabs and line feeds are
// skipped; a text that starts with a double quote runs to the next double
// quote (or the end of the line), commas included; any other text runs to the
// first comma. What follows is dropped; trailing blanks stay.
base::Text read_text_answer(std::string_view line);

// True when both texts have the same length and the same bytes.
bool texts_equal(std::string_view a, std::string_view b);

}  // namespace console
