#pragma once

#include <string>

namespace host {

// The few terminal capabilities the renderer uses, from the terminfo entry of
// $TERM, with plain ANSI sequences for any the entry lacks (or for an unknown
// terminal). Rows and columns are counted from 1.
class TerminalCapabilities {
 public:
  // Loads the entry for the terminal on this handle.
  explicit TerminalCapabilities(int terminal);

  [[nodiscard]] std::string move_cursor(int row, int column) const;
  // Sets the scroll region; this homes the cursor on most terminals.
  [[nodiscard]] std::string scroll_region(int top, int bottom) const;

  std::string blank_screen;      // blanks the screen and homes the cursor
  std::string scroll_up_one;    // at the region's bottom, scrolls it up one row
  std::string hide_cursor;
  std::string show_cursor;
  std::string reset_attributes;
  std::string erase_to_line_end;  // blanks from the cursor to the end of its row

 private:
  std::string cursor_address_;
  std::string change_scroll_region_;
};

}  // namespace host
