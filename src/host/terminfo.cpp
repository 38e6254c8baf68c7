// The one file that includes <term.h>: it defines a macro for every
// capability name (lines, columns, newline, ...).
#include "host/terminfo.hpp"

#include <curses.h>
#include <term.h>

#include <cstdio>

namespace host {

namespace {

std::string* tputs_target = nullptr;

int append_to_target(int byte) {
  tputs_target->push_back(static_cast<char>(byte));
  return byte;
}

// tputs strips padding such as "$<50>" and writes what remains; written into
// a string so that the bytes join the renderer's buffer, not standard output.
std::string without_padding(const char* value) {
  std::string result;
  tputs_target = &result;
  tputs(value, 1, append_to_target);
  tputs_target = nullptr;
  return result;
}

std::string capability(const char* name, const char* fallback, bool loaded) {
  if (loaded) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) return without_padding(value);
  }
  return fallback;
}

// A parameterised capability is kept as it is until its numbers are known.
std::string raw_capability(const char* name, bool loaded) {
  if (!loaded) return {};
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : "";
}

// A capability with two numeric parameters.
std::string with_two_numbers(const std::string& format, int first, int second,
                             const char* ansi_format) {
  if (!format.empty()) {
    const char* result = tiparm(format.c_str(), first, second);
    if (result != nullptr) return without_padding(result);
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, ansi_format, first + 1, second + 1);
  return buffer;
}

}  // namespace

TerminalCapabilities::TerminalCapabilities(int terminal) {
  int status = 0;
  const bool loaded = setupterm(nullptr, terminal, &status) == OK;
  blank_screen = capability("clear", "\033[H\033[2J", loaded);
  scroll_up_one = capability("ind", "\n", loaded);
  hide_cursor = capability("civis", "\033[?25l", loaded);
  show_cursor = capability("cnorm", "\033[?25h", loaded);
  reset_attributes = capability("sgr0", "\033[m", loaded);
  erase_to_line_end = capability("el", "\033[K", loaded);
  cursor_address_ = raw_capability("cup", loaded);
  change_scroll_region_ = raw_capability("csr", loaded);
}

std::string TerminalCapabilities::move_cursor(int row, int column) const {
  return with_two_numbers(cursor_address_, row - 1, column - 1, "\033[%d;%dH");
}

std::string TerminalCapabilities::scroll_region(int top, int bottom) const {
  return with_two_numbers(change_scroll_region_, top - 1, bottom - 1, "\033[%d;%dr");
}

}  // namespace host
