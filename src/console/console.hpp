#pragma once

#include <string_view>

#include "base/keyboard.hpp"
#include "base/screen.hpp"

namespace console {

// The keyboard and the screen of the run.
struct Console {
  base::Screen& screen;
  base::Keyboard& keyboard;
};

// Makes a console the one that the operations below use, for its lifetime.
class UseConsole {
 public:
  explicit UseConsole(Console& console);
  ~UseConsole();
  UseConsole(const UseConsole&) = delete;
  UseConsole& operator=(const UseConsole&) = delete;

 private:
  Console* previous_;
};

Console& active_console();
// False for a book made without questions: there is no console then.
bool console_in_use();

// Blanks all rows; cursor to row 1, column 1.
void clear_screen();
// Writes the text's bytes at the cursor, each as its glyph; no line end.
void print_text(std::string_view text);
// Cursor to column 1 of the next row of the output area.
void end_line();
// print_text, then end_line; the empty text gives an empty row.
void print_line(std::string_view text);

}  // namespace console
