#pragma once

#include <span>
#include <string_view>

#include "base/keyboard.hpp"
#include "base/screen.hpp"

namespace console {

// The keyboard and the screen of the run, and what the program does on them.
struct Console {
  base::Screen& screen;
  base::Keyboard& keyboard;

  // Blanks all rows; cursor to row 1, column 1.
  void clear_screen() { screen.clear(); }
  // Writes the text's bytes at the cursor, each as its glyph; no line end.
  void print_text(std::string_view text) { screen.write(text); }
  // Cursor to column 1 of the next row of the output area.
  void end_line() { screen.end_line(); }
  // print_text, then end_line; the empty text gives an empty row.
  void print_line(std::string_view text) { screen.write_line(text); }
  // print_line for each text in turn.
  void print_lines(std::span<const std::string_view> texts) { screen.write_lines(texts); }
};

}  // namespace console
