// The one file that includes <term.h>: it defines a macro for every
// capability name (lines, columns, newline, ...). Only its declarations are
// used here, for the functions taken from libtinfo once it is opened.
#include "terminal/terminfo.hpp"
#include "terminal/terminfo_parameters.hpp"

#include <curses.h>
#include <dlfcn.h>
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

// libtinfo, opened only when the dialogue runs: a book made from the command
// line draws nothing and does not load it. The entry's strings are copied
// out at once, then the entry and the library are let go: the numbers are put
// into the strings without them.
class Terminfo {
 public:
  // The library stays mapped after dlclose: what it keeps of the entries it
  // read stays reachable, as it is for a program that links it.
  Terminfo() : library_(::dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (library_ == nullptr) return;
    setupterm_ = reinterpret_cast<decltype(setupterm_)>(::dlsym(library_, "setupterm"));
    tigetstr_ = reinterpret_cast<decltype(tigetstr_)>(::dlsym(library_, "tigetstr"));
    tigetflag_ = reinterpret_cast<decltype(tigetflag_)>(::dlsym(library_, "tigetflag"));
    del_curterm_ = reinterpret_cast<decltype(del_curterm_)>(::dlsym(library_, "del_curterm"));
    set_curterm_ = reinterpret_cast<decltype(set_curterm_)>(::dlsym(library_, "set_curterm"));
  }
  // The entry is let go even when setupterm refused it (a hardcopy terminal).
  // It is asked for by a call: a program that links the library too holds
  // its own copy of the variable cur_term, which dlsym would not find.
  ~Terminfo() {
    if (set_curterm_ != nullptr && del_curterm_ != nullptr) {
      if (TERMINAL* const loaded = set_curterm_(nullptr); loaded != nullptr) del_curterm_(loaded);
    }
    if (library_ != nullptr) ::dlclose(library_);
  }
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  // Loads the entry of $TERM for the terminal; false when there is none, or
  // no libtinfo to read it.
  bool load_entry(int terminal) {
    int status = 0;
    return setupterm_ != nullptr && tigetstr_ != nullptr && tigetflag_ != nullptr && del_curterm_ != nullptr &&
           set_curterm_ != nullptr && setupterm_(nullptr, terminal, &status) == OK;
  }
  // The entry's string, as it is (a parameterised one keeps its format until
  // its numbers are known); empty when the entry lacks it or cancels it.
  [[nodiscard]] std::string string(const char* name) const {
    const char* value = tigetstr_(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : "";
  }
  // A string without parameters, ready to send.
  [[nodiscard]] std::string sequence(const char* name) const { return without_padding(string(name).c_str()); }
  [[nodiscard]] bool flag(const char* name) const { return tigetflag_(name) > 0; }

 private:
  void* library_;
  decltype(&::setupterm) setupterm_ = nullptr;
  decltype(&::tigetstr) tigetstr_ = nullptr;
  decltype(&::tigetflag) tigetflag_ = nullptr;
  decltype(&::del_curterm) del_curterm_ = nullptr;
  decltype(&::set_curterm) set_curterm_ = nullptr;
};

}  // namespace

TerminalCapabilities::TerminalCapabilities(int terminal) {
  Terminfo terminfo;
  if (!terminfo.load_entry(terminal)) {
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
  cursor_address_ = terminfo.string("cup");
  // A terminal that cannot place its cursor is drawn line by line, with no
  // other control: whatever else the entry holds stays unused.
  if (cursor_address_.empty()) return;
  blank_screen = terminfo.sequence("clear");
  scroll_up_one = terminfo.sequence("ind");
  erase_to_line_end = terminfo.sequence("el");
  hide_cursor = terminfo.sequence("civis");
  show_cursor = terminfo.sequence("cnorm");
  reset_attributes = terminfo.sequence("sgr0");
  ask_cursor_position = terminfo.sequence("u7");
  column_address_ = terminfo.string("hpa");
  change_scroll_region_ = terminfo.string("csr");
  wraps_at_once = terminfo.flag("am") && !terminfo.flag("xenl");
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
