#include "console/questions.hpp"

#include "base/failure_state.hpp"
#include "console/console.hpp"
#include "console/line_entry.hpp"
#include "console/number_reading.hpp"

namespace console {

namespace {
base::Text take_answer(std::string_view prompt) {
  base::Screen& screen = active_console().screen;
  screen.begin_entry();
  print_text(prompt);
  base::Text line = take_answer_line(active_console());
  screen.end_entry();
  end_line();
  return line;
}
}  // namespace

base::Text ask_text(std::string_view prompt) { return read_text_answer(take_answer(prompt)); }

std::int16_t ask_number(std::string_view prompt) {
  const auto value = to_16_bit_integer(read_number_answer(take_answer(prompt)));
  if (!value) {
    base::record_pending_failure(base::number_does_not_fit);
    return 0;
  }
  return *value;
}

}  // namespace console
