/*
 * Builds an answer line from keys, changing the line and the screen together so that each stored
 * byte has one cell to rub out.
 */
#include "console/line_entry.hpp"

namespace console {

namespace {
void remove_last(text::Text& line, Screen& screen) {
  line.pop_back();
  screen.rub_out();
}
}  // namespace

text::Text take_answer_line(Console& console) {
  text::Text line;
  line.reserve(answer_line_limit);
  console.screen.set_cursor_visible(true);
  for (;;) {
    const Key key = console.keyboard.next_key();
    switch (key) {
      case key_enter:
        console.screen.set_cursor_visible(false);
        return line;
      case key_backspace:
        if (!line.empty()) remove_last(line, console.screen);
        break;
      case key_escape:
        while (!line.empty()) remove_last(line, console.screen);
        break;
      default:
        // At 255 bytes the key is dropped before both the push and the write, so line and screen
        // stay in step.
        if (line.size() < answer_line_limit) {
          line.push_back(static_cast<char>(key));
          console.screen.write(std::string_view(&line.back(), 1));
        }
        break;
    }
  }
}

}  // namespace console
