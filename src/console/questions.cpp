/*
 * Puts a question on the console, takes one answer line and reads it as text or as a number. Both
 * askers share the step that prompts and ends the row.
 */
#include "console/questions.hpp"

#include "base/failure_state.hpp"
#include "console/console.hpp"
#include "console/line_entry.hpp"
#include "console/number_reading.hpp"

namespace console {

namespace {
base::Text take_answer(Console& console, std::string_view prompt) {
  console.screen.begin_entry();
  console.print_text(prompt);
  base::Text line = take_answer_line(console);
  console.screen.end_entry();
  console.end_line();
  return line;
}
}  // namespace

base::Text ask_text(Console& console, std::string_view prompt) {
  return read_text_answer(take_answer(console, prompt));
}

std::int16_t ask_number(Console& console, std::string_view prompt) {
  const auto value = to_16_bit_integer(read_number_answer(take_answer(console, prompt)));
  if (!value) {
    // 32767.5 rounds to the even 32768 and lands here; 32767.4 gives 32767.
    base::record_pending_failure(base::number_does_not_fit);
    return 0;
  }
  return *value;
}

}  // namespace console
