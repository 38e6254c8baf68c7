// The one file that includes <term.h>: it defines a macro for every
// capability name (lines, columns, newline, ...).
#include "terminal/terminfo.hpp"
#include "terminal/terminfo_parameters.hpp"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace terminal {

namespace {

// Padding such as "$<50>" asks for a delay that tputs would make with NUL
// bytes; no terminal in use needs it, so it is left out.
std::string without_padding(const char* value) {
  std::string result;
  for (const char* at = value; *at != '\0'; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = std::strchr(at, '>');
      if (end != nullptr) {
        at = end;
        continue;
      }
    }
    result += *at;
  }
  return result;
}

// The entry's string, as it is (a parameterised one keeps its format until
// its numbers are known); empty when the entry lacks it or cancels it. The
// capability is read by <term.h>'s name for it, a place in the entry's
// table: tigetstr would look its short name up among all of them.
std::string entry_string(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : "";
}

// A string without parameters, ready to send.
std::string entry_sequence(const char* value) { return without_padding(entry_string(value).c_str()); }

// The description setupterm loaded, let go once its strings are copied out:
// the numbers are put into them without it.
class LoadedEntry {
 public:
  LoadedEntry() = default;
  ~LoadedEntry() { del_curterm(cur_term); }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;
};

}  // namespace

TerminalCapabilities::TerminalCapabilities(int terminal) {
  int status = 0;
  if (setupterm(nullptr, terminal, &status) != OK) {
    // No entry for this terminal: the ANSI sequences that every terminal in
    // use understands, in terminfo's own notation.
    blank_screen = "\033[H\033[2J";
    scroll_up_one = "\n";
    erase_to_line_end = "\033[K";
    hide_cursor = "\033[?25l";
    show_cursor = "\033[?25h";
    reset_attributes = "\033[m";
    ask_cursor_position = "\033[6n";
    cursor_address_ = "\033[%i%p1%d;%p2%dH";
    column_address_ = "\033[%i%p1%dG";
    change_scroll_region_ = "\033[%i%p1%d;%p2%dr";
    return;
  }
  const LoadedEntry loaded;
  cursor_address_ = entry_string(cursor_address);
  // A terminal that cannot place its cursor is drawn line by line, with no
  // other control: whatever else the entry holds stays unused.
  if (cursor_address_.empty()) return;
  blank_screen = entry_sequence(clear_screen);
  scroll_up_one = entry_sequence(scroll_forward);
  erase_to_line_end = entry_sequence(clr_eol);
  hide_cursor = entry_sequence(cursor_invisible);
  show_cursor = entry_sequence(cursor_normal);
  reset_attributes = entry_sequence(exit_attribute_mode);
  ask_cursor_position = entry_sequence(user7);
  column_address_ = entry_string(column_address);
  change_scroll_region_ = entry_string(change_scroll_region);
  wraps_at_once = auto_right_margin > 0 && eat_newline_glitch <= 0;
}

// The numbers are put in by the program's own reading of the notation, not
// by tiparm, which may allocate: once the terminal has been changed, nothing
// of libtinfo is called.
std::string TerminalCapabilities::move_cursor(int row, int column) const {
  if (cursor_address_.empty()) return {};
  return without_padding(with_parameters(cursor_address_, row - 1, column - 1).c_str());
}

std::string TerminalCapabilities::move_to_column(int row, int column) const {
  if (column_address_.empty()) return move_cursor(row, column);
  return without_padding(with_parameters(column_address_, column - 1).c_str());
}

std::string TerminalCapabilities::scroll_region(int top, int bottom) const {
  if (change_scroll_region_.empty()) return {};
  return without_padding(with_parameters(change_scroll_region_, top - 1, bottom - 1).c_str());
}

}  // namespace terminal
