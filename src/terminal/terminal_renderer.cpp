// Every control sequence the program sends to the terminal comes from here
// (the signal handlers send this file's end bytes). Each is the terminal's
// terminfo entry's own, its padding ("$<5>") left out, and is sent only where
// the entry has it; the form shown in brackets is the one sent where TERM
// has no entry at all.
//
//   csr    [ESC [ top;bottom r]  The scroll region. Rows 1 to H-1 at the
//          first clear and at each redraw (a resize, a continue after a stop),
//          so that a line feed at the output area's bottom scrolls that area
//          alone and row H stays blank; rows 1 to H at the end and at a stop,
//          so that the shell has its whole screen back. Never with H = 2
//          (many terminals refuse a region of one row) or an entry without
//          csr or ind: the output area then scrolls by rewriting its rows.
//          Setting it homes the cursor, so the next move is an address.
//   ind    [LF]    At the region's bottom: scrolls the output area one row.
//   cup    [ESC [ row;column H]  A move that CR, LF or BS cannot make: to
//          another row and column, to the start of a row rewritten in place,
//          to where the last output ended at the end.
//   hpa    [ESC [ column G]  After a glyph that East Asian terminals may draw
//          two cells wide: the next cell's column, so that the bytes after it
//          stand in their cells. Where the entry has no hpa, cup.
//   clear  [ESC [ H ESC [ 2 J]  The screen's clear: every row blank, the
//          cursor home.
//   el     [ESC [ K]  The rest of a row rewritten in place (a redraw, a scroll
//          without a region), and row H at a redraw: rows are rewritten, never
//          erased with the display, which some terminals push into their
//          scrollback.
//   civis, cnorm  [ESC [ ?25l, ESC [ ?25h]  The cursor hidden while output
//          runs and shown while line entry waits for a key, as the screen has
//          it; shown at the end. Once the terminal has answered an ESC [ ? ...
//          c in cnorm as a device-attributes request (st does, for the linux
//          entry's cursor shape ESC [ ? 0 c), cnorm goes without it.
//   sgr0   [ESC [ m]  The terminal's own colours (light grey on black), at
//          each clear and at the end. Some entries add to it: xterm's picks
//          the ASCII set (ESC ( B), the Linux console's and VT100's shift in
//          to it (SI).
//   CR     To column 1 of the cursor's row; and at once after a write into
//          the last column, which leaves a terminal waiting to wrap, so that
//          where the cursor goes next never depends on how it wraps. A
//          terminal whose entry has am but not xenl has gone on to the next
//          row's start by then, and gets nothing; it scrolls without a region,
//          as a write into the region's last cell would scroll it.
//   LF     One row down in the same column, above the region's bottom.
//   BS     One column back in the row: line entry's rubout is BS, space, BS.
//   CAN    After output was dropped (by a resize while it waited, by a
//          termination signal's end, by the restore of a stop): the drop may
//          have cut a sequence, which CAN ends, so that the redraw or the
//          end's bytes after it are read whole. Not in the line mode, which
//          sends no sequence to cut.
//
// A terminal without cursor addressing (dumb) is drawn in lines: CR LF at the
// end of each row, BS, and the glyphs, nothing else. No byte of a text or an
// answer is ever sent as a control: the glyph table holds none, 8-bit ones
// included.

#include "terminal/terminal_renderer.hpp"

#include <algorithm>
#include <csignal>
#include <new>
#include <utility>

#include "base/byte_copy.hpp"
#include "host/signals.hpp"

namespace terminal {

namespace {
constexpr std::size_t buffer_limit = 64 * 1024;
// Room past the limit for the piece that crosses it: no piece is longer.
constexpr std::size_t buffer_slack = 256;
constexpr std::size_t buffer_size = buffer_limit + buffer_slack;
// Room for the end's bytes: a scroll region, a cursor move and two short
// capabilities.
constexpr std::size_t ending_room = 256;
// Room for a cursor move and a scroll after a row.
constexpr std::size_t row_end_room = 64;
constexpr std::string_view cancel_sequence = "\x18";

// Takes each ESC [ ? ... c out of a capability string, in place: what a
// terminal may answer as a device-attributes request.
void erase_attribute_requests(std::string& sequence) {
  constexpr std::string_view introducer = "\033[?";
  std::size_t at = 0;
  while ((at = sequence.find(introducer, at)) != std::string::npos) {
    std::size_t end = at + introducer.size();
    while (end < sequence.size() && sequence[end] >= 0x30 && sequence[end] <= 0x3F) ++end;
    if (end < sequence.size() && sequence[end] == 'c') {
      sequence.erase(at, end + 1 - at);
    } else {
      at = end;
    }
  }
}
}

TerminalRenderer::TerminalRenderer(ByteSink& terminal, const TerminalCapabilities& capabilities,
                                   base::Screen& screen, const charset::GlyphTable& glyphs)
    : terminal_(terminal),
      screen_(screen),
      glyphs_(glyphs),
      capabilities_(capabilities),
      line_mode_(!capabilities_.addresses_cursor()),
      // Not filled: every byte is written before it is sent, and the pages of
      // a buffer that a short run never fills are never touched.
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {
  ending_.reserve(ending_room);
  prepare_ending();
}

// The buffer never grows past what it took at start, so drawing (and so the
// failure report) needs no memory once the program runs.
void TerminalRenderer::send(std::string_view bytes) {
  // A line feed, the most common send, while the buffer has room for it.
  if (bytes.size() == 1 && used_ + 1 < buffer_limit) {
    store(bytes);
    return;
  }
  if (used_ + bytes.size() > buffer_size) write_out();
  store(bytes.substr(0, buffer_size));
  if (used_ >= buffer_limit) write_out();
}

void TerminalRenderer::write_out() {
  const bool with_the_end = std::exchange(ending_waits_, false) && !dropped_;
  // Drawn on what the terminal no longer shows: it waits for the screen to
  // be drawn again, or for the end.
  if (dropped_) used_ = 0;
  // From now on the terminal may show what the buffer holds.
  prepare_ending();
  switch (used_ > 0 ? terminal_.write_all({buffer_.get(), used_}) : Written::all) {
    case Written::all:
      if (with_the_end) ended_ = true;
      break;
    case Written::dropped:
      dropped_ = true;
      prepare_ending();  // a handler's restore now starts after a cut too
      break;
    case Written::gone: host::note_termination(SIGHUP); break;  // ends as a hang-up does
  }
  used_ = 0;
  // A termination signal that came during the write is acted on once the
  // buffer is out, so that the clean-up's own drawing starts afresh.
  terminal_.end_if_signalled();
}

// A region of one row is refused by many terminals: with H = 2, as without
// a region (or a way to scroll it), the output area scrolls by drawing its
// rows again.
void TerminalRenderer::set_scroll_region() {
  const int rows = screen_.size().rows;
  const bool usable = capabilities_.has_scroll_region() && !capabilities_.scroll_up_one.empty() && rows > 2 &&
                      !capabilities_.wraps_at_once;
  if (usable) {
    send(capabilities_.scroll_region(1, rows - 1));
  } else if (region_set_) {
    send(capabilities_.scroll_region(1, rows));  // the region of an earlier size goes
  }
  region_set_ = usable;
  terminal_cursor_.reset();  // setting the region homes the cursor on most terminals
}

void TerminalRenderer::move_to(base::Cell where) {
  if (terminal_cursor_ == where) return;
  if (line_mode_) {
    move_along_lines(where);
    return;
  }
  if (terminal_cursor_ && terminal_cursor_->row + 1 == where.row &&
      terminal_cursor_->column == where.column) {
    // A cell's row lies inside the scroll region, so the one above it is not
    // the region's bottom and a line feed only moves down.
    send("\n");
  } else if (terminal_cursor_ && terminal_cursor_->row == where.row) {
    if (where.column == 1) {
      send("\r");
    } else if (where.column == terminal_cursor_->column - 1) {
      send("\b");
    } else {
      send(capabilities_.move_cursor(where.row, where.column));
    }
  } else {
    send(capabilities_.move_cursor(where.row, where.column));
  }
  terminal_cursor_ = where;
}

// A terminal without cursor addressing only goes forward: to a later row by
// line ends, back in its row by BS, forward by showing the cells passed over.
// A row above cannot be reached: it is shown again on a new line.
void TerminalRenderer::move_along_lines(base::Cell where) {
  if (!terminal_cursor_ || where.row != terminal_cursor_->row) {
    const int line_ends = terminal_cursor_ && where.row > terminal_cursor_->row
                              ? where.row - terminal_cursor_->row
                              : 1;
    for (int line = 0; line < line_ends; ++line) send("\r\n");
    terminal_cursor_ = base::Cell{where.row, 1};
  }
  for (; terminal_cursor_->column > where.column; --terminal_cursor_->column) send("\b");
  if (terminal_cursor_->column < where.column) {
    const std::string_view passed = screen_.row(where.row).substr(
        static_cast<std::size_t>(terminal_cursor_->column - 1),
        static_cast<std::size_t>(where.column - terminal_cursor_->column));
    send_glyphs(where.row, terminal_cursor_->column, passed);
  }
  terminal_cursor_ = where;
}

void TerminalRenderer::screen_cleared() {
  if (line_mode_) {
    // Nothing to blank on a teletype: the screen starts on a line of its own.
    if (drawn_) send("\r\n");
    drawn_ = true;
    terminal_cursor_ = base::Cell{1, 1};
    return;
  }
  if (!drawn_) {
    set_scroll_region();
    cursor_shown(screen_.cursor_visible());  // the terminal's cursor is ours from now on
    drawn_ = true;
  }
  send(capabilities_.reset_attributes);
  send(capabilities_.blank_screen);
  terminal_cursor_ = base::Cell{1, 1};
}

void TerminalRenderer::store(std::string_view bytes) {
  base::copy_bytes(bytes, buffer_.get() + used_);
  used_ += bytes.size();
}

// Bytes that are their own glyphs, in one piece where the buffer has room
// for them; else in pieces, written out where the buffer is full, as byte
// after byte would be.
void TerminalRenderer::send_run(std::string_view bytes) {
  if (used_ + bytes.size() > buffer_size) {
    send_in_pieces(bytes);
    return;
  }
  store(bytes);
}

void TerminalRenderer::send_in_pieces(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_size) write_out();
    const std::size_t part = std::min(bytes.size(), buffer_size - used_);
    std::copy_n(bytes.begin(), part, buffer_.get() + used_);
    used_ += part;
    bytes.remove_prefix(part);
  }
}

// The hot path of every echoed byte: glyphs are copied straight in, runs of
// bytes that are their own glyphs (ASCII text) in one piece each. After a
// glyph that the terminal may draw two cells wide, the cursor is put on the
// next cell's column, so that later cells stand where the screen has them;
// a terminal that draws them wide erases such a glyph when its second cell
// is written, so there they are sent as one-cell stand-ins.
bool TerminalRenderer::send_glyphs(int row, int column, std::string_view bytes) {
  const int columns = screen_.size().columns;
  while (!bytes.empty()) {
    std::size_t run = 0;
    while (run < bytes.size() && glyphs_.shown_as_itself(static_cast<std::uint8_t>(bytes[run]))) ++run;
    if (run > 0) {
      send_run(bytes.substr(0, run));
      column += static_cast<int>(run);
      bytes.remove_prefix(run);
      continue;
    }
    const auto code = static_cast<std::uint8_t>(bytes.front());
    const bool ambiguous = glyphs_.may_draw_wide(code) && !line_mode_;
    const char one_cell = ambiguous && stand_ins_ ? charset::stand_in(code) : '\0';
    const std::string_view glyph = one_cell != '\0' ? std::string_view(&one_cell, 1) : glyphs_.glyph(code);
    if (used_ + glyph.size() > buffer_size) write_out();
    store(glyph);
    ++column;
    bytes.remove_prefix(1);
    if (!ambiguous || stand_ins_ || column > columns) continue;
    // Asked at the first such glyph not in the last column, and never in
    // row H: the answer tells the glyph's width by where the cursor went.
    if (!width_asked_ && row < screen_.size().rows && glyph_drawn_wide(column)) {
      stand_ins_ = true;
      terminal_cursor_.reset();
      for (int each = 1; each <= screen_.size().rows; ++each) redraw_row(each);
      return false;
    }
    send(capabilities_.move_to_column(row, column));
  }
  return true;
}

bool TerminalRenderer::glyph_drawn_wide(int next_column) {
  width_asked_ = true;
  if (reports_ == nullptr || capabilities_.ask_cursor_position.empty()) return false;
  send(capabilities_.ask_cursor_position);
  write_out();
  if (dropped_) return false;  // the request may not have gone out
  constexpr std::chrono::milliseconds answer_wait{200};
  const std::optional<int> reported = reports_->reported_column(answer_wait);
  return reported && *reported == next_column + 1;
}

void TerminalRenderer::cells_written(base::Cell where, std::string_view bytes) {
  move_to(where);
  if (!send_glyphs(where.row, where.column, bytes)) return;  // the screen was drawn again, these bytes too
  terminal_cursor_->column += static_cast<int>(bytes.size());
  // A teletype's line goes on until its line end.
  if (terminal_cursor_->column > screen_.size().columns && !line_mode_) {
    if (capabilities_.wraps_at_once) {
      // The terminal has gone on to the next row's start. No row written is
      // the screen's last but on a screen of one row, where it scrolled.
      terminal_cursor_ = base::Cell{std::min(terminal_cursor_->row + 1, screen_.size().rows), 1};
    } else {
      // The terminal now waits to wrap, and where its cursor goes next
      // depends on it; a carriage return settles it at the row's start.
      send("\r");
      terminal_cursor_->column = 1;
    }
  }
  if (used_ >= buffer_limit) write_out();
}

void TerminalRenderer::output_area_scrolled() {
  const int bottom = screen_.size().rows - 1;
  if (line_mode_) {
    // The terminal's lines move up with the screen's rows at the next line end.
    if (terminal_cursor_) --terminal_cursor_->row;
    return;
  }
  if (!region_set_) {
    draw_output_area_again();
    return;
  }
  if (!terminal_cursor_ || terminal_cursor_->row != bottom) move_to({bottom, 1});
  send(capabilities_.scroll_up_one);
}

// Fields' rows at the region's bottom, their bytes their own glyphs, where
// the buffer takes them all: for each, the move to its start, its bytes and
// the scroll, as cells_written and output_area_scrolled send them. After the
// first row's, the move is a CR, or nothing where the cursor is at column 1
// or the row is empty.
bool TerminalRenderer::rows_drawn_at_bottom(std::span<const std::string_view> rows) {
  if (line_mode_ || !region_set_) return false;
  const std::string_view scroll = capabilities_.scroll_up_one;
  std::size_t needed = used_ + row_end_room;
  for (const std::string_view row : rows) {
    needed += row.size() + 1 + scroll.size();
    for (const char byte : row) {
      if (!glyphs_.shown_as_itself(static_cast<std::uint8_t>(byte))) return false;
    }
  }
  if (needed >= buffer_limit) return false;
  const int bottom = screen_.size().rows - 1;
  if (!terminal_cursor_ || terminal_cursor_->row != bottom) move_to({bottom, 1});
  // Kept in locals: a store through the buffer could be taken to change them.
  int column = terminal_cursor_->column;
  char* out = buffer_.get() + used_;
  for (const std::string_view row : rows) {
    if (!row.empty()) {
      if (column != 1) *out++ = '\r';
      out = base::copy_bytes(row, out);
      column = 1 + static_cast<int>(row.size());
    }
    out = base::copy_bytes(scroll, out);
  }
  terminal_cursor_->column = column;
  used_ = static_cast<std::size_t>(out - buffer_.get());
  return true;
}

// Each row now holds what the row below it held, which the terminal shows
// there: a row equal to the one above it shows the same already.
void TerminalRenderer::draw_output_area_again() {
  const int bottom = screen_.size().rows - 1;
  for (int row = 1; row <= bottom; ++row) {
    if (row == 1 || screen_.row(row) != screen_.row(row - 1)) redraw_row(row);
  }
}

// The rows are rewritten in place, the last one blanked: erasing the whole
// display would push a copy of it into some terminals' scrollback.
void TerminalRenderer::screen_resized() {
  start_after_a_drop();
  if (line_mode_) {
    // Nothing above can be drawn again: the cursor's row is shown anew.
    terminal_cursor_.reset();
    move_to(screen_.cursor());
    return;
  }
  set_scroll_region();
  cursor_shown(screen_.cursor_visible());
  for (int row = 1; row <= screen_.size().rows; ++row) redraw_row(row);
  move_to(screen_.cursor());
}

void TerminalRenderer::redraw_row(int row) {
  const bool erasable = !capabilities_.erase_to_line_end.empty();
  // The last row is never written, only blanked; without an erase capability
  // the output area's rows are written out with their blanks.
  if (row == screen_.size().rows && !erasable) return;
  std::string_view cells = screen_.row(row);
  if (erasable) cells = cells.substr(0, cells.find_last_not_of(' ') + 1);
  // Addressed directly: a line feed from the region's bottom row would scroll it.
  terminal_cursor_.reset();
  move_to({row, 1});
  if (!cells.empty()) cells_written({row, 1}, cells);
  if (erasable && static_cast<int>(cells.size()) < screen_.size().columns) send(capabilities_.erase_to_line_end);
}

std::optional<base::Size> TerminalRenderer::new_size() { return terminal_.new_size(); }

void TerminalRenderer::cursor_string_answered() {
  erase_attribute_requests(capabilities_.show_cursor);
  prepare_ending();  // a handler's restore too, at once
}

void TerminalRenderer::cursor_shown(bool visible) {
  send(visible ? capabilities_.show_cursor : capabilities_.hide_cursor);
}

// The program may wait long after a flush: a resize or a continue that
// came while the buffer went out is drawn at once, not at the next change.
void TerminalRenderer::flush() {
  screen_.take_new_size();
  do {
    if (dropped_) screen_resized();  // also where the new size's cells found no memory
    if (screen_.cursor_visible()) move_to(screen_.cursor());
    write_out();
  } while (take_new_size_now() || dropped_);
}

bool TerminalRenderer::take_new_size_now() {
  const auto size = terminal_.new_size();
  if (size) screen_.resize(*size);
  return size.has_value();
}

void TerminalRenderer::start_after_a_drop() {
  if (!dropped_) return;
  dropped_ = false;
  used_ = 0;
  if (!line_mode_) send(cancel_sequence);
  terminal_cursor_.reset();
}

// A stop at the last flush, or a resize, leaves the terminal without the
// screen that the end must leave: it is drawn again and ended again. An end
// by a termination signal sends nothing but the end's bytes; its clean-up
// comes here again when the signal came while this end's drawing went out,
// and sends them unless they went out whole.
void TerminalRenderer::finish() {
  if (ended_) return;
  const bool by_a_signal = host::noted_termination_signal() != 0;
  // No failure can be told any more: without memory for a new size's
  // cells, the screen is drawn at the size it has.
  const auto take_new_size_at_the_end = [this] {
    try {
      return take_new_size_now();
    } catch (const std::bad_alloc&) {
      screen_resized();
      return true;
    }
  };
  if (!by_a_signal) take_new_size_at_the_end();
  do {
    if (dropped_ && !by_a_signal) screen_resized();
    send_ending();
    write_out();
  } while (!by_a_signal && (take_new_size_at_the_end() || dropped_));
}

void TerminalRenderer::send_ending() {
  start_after_a_drop();
  if (drawn_) {
    const base::Size size = screen_.size();
    if (region_set_) {
      send(capabilities_.scroll_region(1, size.rows));
      terminal_cursor_.reset();
    }
    base::Cell end = screen_.cursor();
    if (end.column != 1) end = {end.row + 1, 1};
    move_to(end);
  }
  send(capabilities_.reset_attributes);
  send(capabilities_.show_cursor);
  ending_waits_ = true;
}

// What finish sends, in moves that do not depend on where the terminal's
// cursor stands, so that a signal handler can send it at any moment; after
// CAN where the handler drops output first, or where output was dropped
// before.
void TerminalRenderer::prepare_ending() {
  ending_.clear();
  if (!line_mode_) ending_ += cancel_sequence;
  const std::size_t own_bytes = ending_.size();
  if (drawn_) {
    const base::Cell last = screen_.cursor();
    const base::Cell end = last.column != 1 ? base::Cell{last.row + 1, 1} : last;
    if (line_mode_) {
      if (end != last) ending_ += "\r\n";
    } else {
      // Clearing the region homes the cursor: it is placed afterwards.
      if (region_set_) ending_ += capabilities_.scroll_region(1, screen_.size().rows);
      ending_ += capabilities_.move_cursor(end.row, end.column);
    }
  }
  ending_ += capabilities_.reset_attributes;
  ending_ += capabilities_.show_cursor;
  const std::string_view after_a_drop = ending_;
  host::set_restore_bytes(dropped_ ? after_a_drop : after_a_drop.substr(own_bytes), after_a_drop);
}

}  // namespace terminal
