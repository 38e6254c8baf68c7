/*
 * Plays a byte stream onto a grid of cells and notes what a well-behaved screen program would not
 * send. Each feed puts the bytes held back last time before the new ones, then hands the front of
 * the input to the control, escape or text handler, which says how many bytes it used; 0 means the
 * item is unfinished and waits for the next feed. The handlers share the cells, the cursor and the
 * scroll region, all counted from 1. A fault is recorded and never thrown, so reading goes on
 * after it.
 */
#include "terminal_model.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "utf8.hpp"

namespace e2e {

namespace {

// Marks the second cell of a wide character. It is the highest code point, a noncharacter that
// text has no use for, so draw can tell such a cell from a real blank; row() shows it as a space.
constexpr char32_t right_half = U'\U0010FFFF';
constexpr unsigned char escape = 0x1B;

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// The numbers of a CSI sequence's parameters; a missing one is 0.
std::vector<int> numbers(std::string_view parameters) {
  // Starting with one 0 means the result is never empty, so callers may read n[0] unchecked. "5;"
  // gives 5 and 0; "?25" gives 25, since characters other than digits and semicolons are skipped.
  std::vector<int> result{0};
  for (const char c : parameters) {
    if (c == ';') {
      result.push_back(0);
    } else if (c >= '0' && c <= '9') {
      result.back() = result.back() * 10 + (c - '0');
    }
  }
  return result;
}

}  // namespace

TerminalModel::TerminalModel(const TerminalModelOptions& options)
    : options_(options),
      cells_(static_cast<std::size_t>(options.rows),
             std::u32string(static_cast<std::size_t>(options.cols), U' ')),
      region_bottom_(options.rows) {}

// While a handler runs, offset_ still points at the first byte of its sequence or character,
// because feed moves it on only afterwards. A fault therefore names where the item began.
void TerminalModel::fault(const std::string& what) {
  faults_.push_back("byte " + std::to_string(offset_) + ": " + what);
}

std::u32string TerminalModel::row(int row) const {
  std::u32string shown = cells_[static_cast<std::size_t>(row - 1)];
  std::replace(shown.begin(), shown.end(), right_half, U' ');
  return shown;
}

void TerminalModel::feed(std::string_view bytes) {
  std::string input = pending_ + std::string(bytes);
  // The held bytes were already counted when they were set aside. With two bytes pending and
  // offset_ at 12, counting resumes at 10, where the unfinished item starts.
  offset_ -= pending_.size();
  pending_.clear();
  std::string_view rest = input;
  while (!rest.empty()) {
    const auto byte = static_cast<unsigned char>(rest.front());
    std::size_t taken = 1;
    if (byte == escape) {
      taken = options_.kind == TerminalKind::vt52 ? vt52_escape(rest) : ansi_escape(rest);
      // Waiting for taken > 0 reports a sequence split over several feeds once, when it is
      // complete.
      if (options_.kind == TerminalKind::teletype && taken > 0) fault("escape sequence on a teletype");
    } else if (byte < 0x20 || byte == 0x7F) {
      control(byte);
    } else {
      taken = text(rest);
    }
    if (taken == 0) {  // cut short: the rest comes with the next bytes
      pending_ = std::string(rest);
      offset_ += rest.size();
      return;
    }
    rest.remove_prefix(taken);
    offset_ += taken;
  }
}

void TerminalModel::control(unsigned char byte) {
  switch (byte) {
    case '\r':
      col_ = 1;
      sequences_.insert("CR");
      break;
    case '\n':
      line_feed();
      sequences_.insert("LF");
      break;
    case '\b':
      // A waiting wrap counts as the last column: of 80 columns, 81 first becomes 80 and then 79.
      // Column 1 stays put.
      col_ = std::max(1, std::min(col_, options_.cols) - 1);
      sequences_.insert("BS");
      break;
    case '\f':
      if (!options_.form_feed_clears) fault("control byte 0Ch");
      blank_and_home();
      sequences_.insert("FF");
      break;
    case 0x0F:  // shift in: the G0 set, which is already in use
      if (options_.kind != TerminalKind::ansi) fault("SI on a terminal without it");
      sequences_.insert("SI");
      break;
    default:
      fault("control byte " + hex(byte));
  }
}

void TerminalModel::line_feed() {
  // Only the region's bottom row scrolls it. With 25 rows and a region of 1 to 24, a line feed on
  // row 24 scrolls, while one on row 25 does nothing.
  if (options_.kind == TerminalKind::ansi && row_ == region_bottom_) {
    scroll_up(region_top_, region_bottom_);
  } else if (options_.kind != TerminalKind::ansi && row_ == options_.rows) {
    scroll_up(1, options_.rows);
  } else if (row_ < options_.rows) {
    ++row_;
  }
  // Drops a waiting wrap but otherwise keeps the column; going to column 1 is left to CR.
  col_ = std::min(col_, options_.cols);
}

void TerminalModel::scroll_up(int top, int bottom) {
  const auto first = cells_.begin() + (top - 1);
  // The top row goes round to the bottom and the others move up by one; the row that came round is
  // then blanked. `bottom` is inclusive and counted from 1, so begin() + bottom is one past the
  // region.
  std::rotate(first, first + 1, cells_.begin() + bottom);
  cells_[static_cast<std::size_t>(bottom - 1)].assign(static_cast<std::size_t>(options_.cols), U' ');
}

// Both ends are inclusive and clipped to the row, so a from_col of cols + 1 erases nothing.
void TerminalModel::erase(int row, int from_col, int to_col) {
  auto& cells = cells_[static_cast<std::size_t>(row - 1)];
  for (int col = std::max(from_col, 1); col <= std::min(to_col, options_.cols); ++col) {
    cells[static_cast<std::size_t>(col - 1)] = U' ';
  }
}

void TerminalModel::blank_and_home() {
  for (int row = 1; row <= options_.rows; ++row) erase(row, 1, options_.cols);
  row_ = 1;
  col_ = 1;
}

void TerminalModel::draw(char32_t character) {
  // A program that knows where its cursor is ends each row itself.
  if (col_ > options_.cols) fault("text past the last column, which the terminal wraps");
  // After the fault the character overwrites the last cell, which keeps the index below within the
  // row.
  col_ = std::min(col_, options_.cols);
  // Row H stays blank: a terminal of one row has none.
  if (options_.kind != TerminalKind::teletype && options_.rows > 1 && row_ == options_.rows) {
    fault("text in the last row");
  }
  const bool wide = options_.draws_wide && options_.draws_wide(character);
  auto& cells = cells_[static_cast<std::size_t>(row_ - 1)];
  if (options_.erases_a_cut_wide_character) {
    const auto at = static_cast<std::size_t>(col_ - 1);
    if (cells[at] == right_half && at > 0) cells[at - 1] = U' ';  // its left half, the character
    // A right half in the next cell means that the cell about to be written holds its left half.
    // Both checks must come before the write, which would destroy the evidence.
    if (at + 1 < cells.size() && cells[at + 1] == right_half) cells[at + 1] = U' ';
  }
  cells[static_cast<std::size_t>(col_ - 1)] = character;
  // In the last column a wide glyph is cut to the one cell there is.
  if (wide && col_ < options_.cols) {
    cells[static_cast<std::size_t>(col_)] = right_half;
    ++col_;
  }
  ++col_;
  // VT52 does not wrap: its cursor stays on the last column.
  if (options_.kind == TerminalKind::vt52 && col_ > options_.cols) col_ = options_.cols + 1;
  // The column never stays past the edge here: after a write in column 80 of 80 the cursor is at
  // column 1 of the next row, so the wrap fault above cannot arise.
  if (options_.wraps_at_once && col_ > options_.cols) {
    col_ = 1;
    line_feed();
  }
}

std::size_t TerminalModel::text(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest.front());
  if (!options_.utf8) {
    if (lead >= 0x80 && lead < 0xA0) {
      fault("8-bit control " + hex(lead));
    } else {
      draw(lead);
    }
    return 1;
  }
  const auto decoded = utf8::first_character(rest);
  if (!decoded) {
    fault("byte " + hex(lead) + " that is not UTF-8");
    // Taking just the one bad byte lets decoding start afresh at the next.
    return 1;
  }
  if (decoded->length == 0) return 0;
  const char32_t character = decoded->code;
  const std::size_t length = decoded->length;
  if (character >= 0x80 && character < 0xA0) {
    fault("8-bit control U+" + hex(static_cast<unsigned>(character)));
  } else {
    draw(character);
  }
  return length;
}

// Each return of 0 comes before any change to the model, since feed will pass the same sequence
// again from its ESC once more bytes arrive.
std::size_t TerminalModel::ansi_escape(std::string_view rest) {
  if (rest.size() < 2) return 0;
  const char kind = rest[1];
  if (kind == 'D') {  // index: a line feed that keeps the column
    sequences_.insert("ESC D");
    line_feed();
    return 2;
  }
  if (kind == '(') {  // a G0 character set: only ASCII is ever chosen
    if (rest.size() < 3) return 0;
    if (rest[2] != 'B') fault("character set " + std::string(1, rest[2]));
    sequences_.insert("ESC ( B");
    return 3;
  }
  if (kind == 'c') {  // a full reset, some entries' clear: blank, home, no region
    blank_and_home();
    region_top_ = 1;
    region_bottom_ = options_.rows;
    sequences_.insert("ESC c");
    return 2;
  }
  if (kind != '[') {
    fault("escape sequence ESC " + std::string(1, kind));
    return 2;
  }
  std::size_t end = 2;
  // Bytes 20h to 3Fh are parameters and intermediates; the first byte outside that range is the
  // final one. For ESC [ 5;10H, end stops at 6, the parameters are "5;10" and 7 bytes are taken.
  while (end < rest.size() && static_cast<unsigned char>(rest[end]) >= 0x20 &&
         static_cast<unsigned char>(rest[end]) < 0x40) {
    ++end;
  }
  if (end == rest.size()) return 0;
  const char final_byte = rest[end];
  const std::string_view parameters = rest.substr(2, end - 2);
  const std::vector<int> n = numbers(parameters);
  const bool private_mode = parameters.starts_with('?');
  // A missing or zero number counts as 1, the default for moves and scrolls.
  const int first = std::max(n[0], 1);
  switch (final_byte) {
    case 'H':
      row_ = std::clamp(first, 1, options_.rows);
      col_ = std::clamp(n.size() > 1 ? std::max(n[1], 1) : 1, 1, options_.cols);
      break;
    case 'G':
    case '`':  // the column, as HPA
      col_ = std::clamp(first, 1, options_.cols);
      break;
    case 'S':  // the region up by lines, as SU
      for (int line = 0; line < first; ++line) scroll_up(region_top_, region_bottom_);
      break;
    case 'r': {
      const int top = first;
      const int bottom = n.size() > 1 && n[1] > 0 ? n[1] : options_.rows;
      // A region needs at least two rows, so 5;5 is refused, and the earlier region then stays in
      // force.
      if (top < bottom && bottom <= options_.rows) {
        region_top_ = top;
        region_bottom_ = bottom;
      } else {
        fault("scroll region " + std::string(parameters) + " that terminals refuse");
      }
      row_ = 1;
      col_ = 1;
      break;
    }
    case 'J':
      // Clearing the whole screen leaves the cursor where it is, unlike a form feed or a full
      // reset.
      if (n[0] == 2) {
        for (int row = 1; row <= options_.rows; ++row) erase(row, 1, options_.cols);
      } else {
        erase(row_, col_, options_.cols);
        for (int row = row_ + 1; row <= options_.rows; ++row) erase(row, 1, options_.cols);
      }
      break;
    case 'K':
      erase(row_, col_, options_.cols);
      break;
    case 'm':  // only the reset, with the primary font (10) or without
      if (!parameters.empty() && parameters != "0" && parameters != "0;10" && parameters != "10") {
        fault("attributes " + std::string(parameters));
      }
      break;
    case 'h':
    case 'l':
    case 'c':  // the Linux console's cursor shape
      if (!private_mode && parameters != "34") fault("mode " + std::string(parameters));
      break;
    case 'n':  // a device status request: only the cursor position's, answered
      if (parameters == "6") {
        // A waiting wrap is reported as the last column, so 81 of 80 is answered as 80. Answers
        // pile up until take_answers collects them.
        answers_ += "\033[" + std::to_string(row_) + ";" + std::to_string(std::min(col_, options_.cols)) + "R";
      } else {
        fault("sequence CSI " + std::string(parameters) + final_byte);
      }
      break;
    case 'C':  // the cursor's shape on the syscons console (CSI = n C); a move otherwise
      if (!parameters.starts_with('=')) fault("sequence CSI " + std::string(parameters) + final_byte);
      break;
    default:
      fault("sequence CSI " + std::string(parameters) + final_byte);
  }
  // The numbers of a move or region vary; a mode's are what it is.
  const bool numbers_matter =
      final_byte == 'h' || final_byte == 'l' || final_byte == 'c' || final_byte == 'J' || final_byte == 'C';
  sequences_.insert("CSI " + (numbers_matter ? std::string(parameters) : "") + final_byte);
  return end + 1;
}

std::size_t TerminalModel::vt52_escape(std::string_view rest) {
  if (rest.size() < 2) return 0;
  const char kind = rest[1];
  // Noted even if ESC Y still lacks its position bytes; coming round again with the next feed adds
  // nothing to a set.
  sequences_.insert("ESC " + std::string(1, kind));
  switch (kind) {
    case 'Y':
      if (rest.size() < 4) return 0;
      // Positions are sent as one byte, 31 above the number: a space (32) is row 1 and '%' (37) is
      // row 6. Clamping keeps any byte on the screen.
      row_ = std::clamp(static_cast<unsigned char>(rest[2]) - 31, 1, options_.rows);
      col_ = std::clamp(static_cast<unsigned char>(rest[3]) - 31, 1, options_.cols);
      return 4;
    case 'H':
      row_ = 1;
      col_ = 1;
      return 2;
    case 'J':
      erase(row_, col_, options_.cols);
      for (int row = row_ + 1; row <= options_.rows; ++row) erase(row, 1, options_.cols);
      return 2;
    case 'K':
      erase(row_, col_, options_.cols);
      return 2;
    default:
      fault("escape sequence ESC " + std::string(1, kind) + " that VT52 lacks");
      return 2;
  }
}

}  // namespace e2e
