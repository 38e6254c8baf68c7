/*
 * Edits an answer line key by key, keeping the text and the screen in step: each byte appended is
 * written at once, and each byte removed is rubbed out.
 */
#include "console/line_entry.hpp"

namespace console {

namespace {
void remove_last(base::Text& line, base::Screen& screen) {
  line.pop_back();
  screen.rub_out();
}
}  // namespace

base::Text take_answer_line(Console& console) {
  base::Text line;
  line.reserve(answer_line_limit);
  console.screen.set_cursor_visible(true);
  for (;;) {
    const base::Key key = console.keyboard.next_key();
    switch (key) {
      case base::key_enter:
        console.screen.set_cursor_visible(false);
        return line;
      case base::key_backspace:
        if (!line.empty()) remove_last(line, console.screen);
        break;
      case base::key_escape:
        while (!line.empty()) remove_last(line, console.screen);
        break;
      default:
        // A full line drops the key without showing it; Enter, Backspace and Esc still work, being
        // handled above.
        if (line.size() < answer_line_limit) {
          line.push_back(static_cast<char>(key));
          console.screen.write(std::string_view(&line.back(), 1));
        }
        break;
    }
  }
}

}  // namespace console
