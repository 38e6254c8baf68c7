#pragma once

#include <string>

namespace terminal {

// The few terminal capabilities the renderer uses, from the terminfo entry of
// $TERM. A known entry is trusted: what it lacks is never sent, and an entry
// without cursor addressing (a teletype, "dumb") gets nothing at all but the
// line mode's CR, LF and BS. An unknown terminal gets plain ANSI sequences.
// Rows and columns are counted from 1; a capability that is missing is the
// empty string.
class TerminalCapabilities {
 public:
  // Loads the entry for the terminal on this handle.
  explicit TerminalCapabilities(int terminal);

  [[nodiscard]] bool addresses_cursor() const { return !cursor_address_.empty(); }
  [[nodiscard]] bool has_scroll_region() const { return !change_scroll_region_.empty(); }

  [[nodiscard]] std::string move_cursor(int row, int column) const;
  // To a column of the cursor's row: the shorter sequence where the entry has
  // one, otherwise a full cursor address.
  [[nodiscard]] std::string move_to_column(int row, int column) const;
  // Sets the scroll region; this homes the cursor on most terminals.
  [[nodiscard]] std::string scroll_region(int top, int bottom) const;

  std::string blank_screen;      // blanks the screen and homes the cursor
  std::string scroll_up_one;     // at the region's bottom, scrolls it up one row
  std::string erase_to_line_end;  // blanks from the cursor to the end of its row
  std::string hide_cursor;
  std::string show_cursor;
  std::string reset_attributes;
  std::string ask_cursor_position;  // the terminal answers with where its cursor is
  // A write into the last column moves the cursor to the next row's start at
  // once (the entry has am but not xenl, as ANSI.SYS-like consoles do),
  // rather than leaving it waiting to wrap at the next character.
  bool wraps_at_once = false;

 private:
  std::string cursor_address_;
  std::string column_address_;
  std::string change_scroll_region_;
};

}  // namespace terminal
