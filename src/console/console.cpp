/*
 * Routes console output through one shared pointer, which a UseConsole object sets and its
 * destructor puts back.
 */
#include "console/console.hpp"

#include <cassert>

namespace console {

namespace {
Console* the_console = nullptr;
}

// Keeps the pointer it replaces, so nested uses must end in the reverse order of their start.
UseConsole::UseConsole(Console& console) : previous_(the_console) { the_console = &console; }

UseConsole::~UseConsole() { the_console = previous_; }

Console& active_console() {
  assert(the_console != nullptr);
  return *the_console;
}

bool console_in_use() { return the_console != nullptr; }

void clear_screen() { active_console().screen.clear(); }

void print_text(std::string_view text) { active_console().screen.write(text); }

void end_line() { active_console().screen.end_line(); }

void print_line(std::string_view text) {
  print_text(text);
  end_line();
}

}  // namespace console
