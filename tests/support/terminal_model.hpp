#pragma once

// A byte-level model of a terminal, for reading back what a program sent
// where the emulator cannot: VT52's sequences, a teletype's lines, single-byte
// character sets, and glyphs drawn two cells wide as East Asian terminals draw
// them. It keeps the cells and notes every byte that a screen program that
// knows its terminal would not send.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

enum class TerminalKind {
  ansi,      // ECMA-48 sequences, a scroll region, pending wrap at the last column
  vt52,      // ESC Y row column, ESC H, ESC J, ESC K; no region, no wrap
  teletype,  // no cursor addressing: CR, LF and BS only
};

struct TerminalModelOptions {
  int rows = 25;
  int cols = 80;
  TerminalKind kind = TerminalKind::ansi;
  bool utf8 = true;  // otherwise each byte 20h-7Eh, A0h-FFh is one character
  // Characters this terminal draws two cells wide; none when empty.
  std::function<bool(char32_t)> draws_wide{};
  // A wide character is erased whole when either of its cells is written, as
  // East Asian terminals (xterm -cjk_width, mlterm, VTE set wide) do; else
  // the cell written takes the new character and the other keeps its half.
  bool erases_a_cut_wide_character = false;
  // FF blanks the screen and homes the cursor, as on the Sun console, whose
  // entry clears with it; elsewhere it is a control no screen program sends.
  bool form_feed_clears = false;
  // A write into the last column moves the cursor to the next row's start at
  // once (terminfo's am without xenl: the ANSI.SYS kind), scrolling at the
  // bottom, rather than waiting to wrap until the next character.
  bool wraps_at_once = false;
};

class TerminalModel {
 public:
  explicit TerminalModel(const TerminalModelOptions& options);

  void feed(std::string_view bytes);

  // The row's characters, one a cell; a blank and the right half of a wide
  // character are spaces. For a single-byte set a character is its byte.
  [[nodiscard]] std::u32string row(int row) const;
  // What a screen program should never have sent, one line each, in order.
  [[nodiscard]] const std::vector<std::string>& faults() const { return faults_; }
  // Each control sequence that came, its numbers left out ("CSI r",
  // "CSI ?25l", "ESC D", "ESC Y"), or the control byte ("BS", "SI").
  [[nodiscard]] const std::set<std::string>& sequences() const { return sequences_; }
  // What the terminal has answered since the last call: a cursor position
  // report (ESC [ row ; column R) for each request (ESC [ 6 n).
  std::string take_answers() { return std::exchange(answers_, {}); }

 private:
  void fault(const std::string& what);
  void control(unsigned char byte);
  void draw(char32_t character);
  void line_feed();
  void scroll_up(int top, int bottom);
  void erase(int row, int from_col, int to_col);
  void blank_and_home();
  // Each returns the bytes it took from `rest`, 0 when `rest` holds too few.
  std::size_t ansi_escape(std::string_view rest);
  std::size_t vt52_escape(std::string_view rest);
  std::size_t text(std::string_view rest);

  TerminalModelOptions options_;
  std::vector<std::u32string> cells_;
  int row_ = 1;
  int col_ = 1;  // cols + 1 while a write at the last column waits to wrap
  int region_top_ = 1;
  int region_bottom_;
  std::size_t offset_ = 0;  // of the next byte fed, for the fault lines
  std::string pending_;     // an unfinished sequence or character
  std::vector<std::string> faults_;
  std::set<std::string> sequences_;
  std::string answers_;
};

}  // namespace e2e
