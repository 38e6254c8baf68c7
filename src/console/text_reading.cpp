/*
 * Cuts the text answer out of a typed line and compares texts.
 */
#include "console/text_reading.hpp"

#include "console/answer_blanks.hpp"

namespace console {

base::Text read_text_answer(std::string_view line) {
  line.remove_prefix(count_leading_blanks(line));
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    // Without a closing quote find gives npos, and substr keeps the rest.
    return base::Text(line.substr(0, line.find('"')));
  }
  return base::Text(line.substr(0, line.find(',')));
}

bool texts_equal(std::string_view a, std::string_view b) { return a == b; }

}  // namespace console
