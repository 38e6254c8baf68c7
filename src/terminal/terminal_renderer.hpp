#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/screen.hpp"
#include "charset/glyphs.hpp"
#include "terminal/byte_sink.hpp"
#include "terminal/cursor_reports.hpp"
#include "terminal/terminfo.hpp"

namespace terminal {

// Mirrors the console's screen on the terminal. The output area is the
// terminal's scroll region (rows 1 to H-1), so a scrolled line costs one
// line feed; the cursor is moved only when the next cell is elsewhere.
// Without a region (or with a one-row area) a scroll draws the area's rows
// again; a terminal without cursor addressing gets the rows line by line.
// Output collects in a buffer, written before every wait for a key or a
// device (flush), when it reaches 64 KiB, and at the end (finish).
// Every control sequence it sends is listed, with its reason, at the top of
// terminal_renderer.cpp.
class TerminalRenderer final : public base::ScreenObserver {
 public:
  TerminalRenderer(ByteSink& terminal, const TerminalCapabilities& capabilities, base::Screen& screen,
                   const charset::GlyphTable& glyphs);

  void screen_cleared() override;
  void cells_written(base::Cell where, std::string_view bytes) override;
  void output_area_scrolled() override;
  bool rows_drawn_at_bottom(std::span<const std::string_view> rows) override;
  void cursor_shown(bool visible) override;
  void screen_resized() override;
  std::optional<base::Size> new_size() override;
  [[nodiscard]] const volatile std::sig_atomic_t* resize_signal() const override { return terminal_.resize_signal(); }

  // Where the answer to a cursor position request is awaited: with it, the
  // first glyph that terminals may draw two cells wide is followed by the
  // request, once, and a terminal that draws it wide gets one-cell stand-ins
  // for all such glyphs from then on, its screen drawn again. Without it (or
  // an entry without the request), every glyph is taken as one cell.
  void take_cursor_reports_from(CursorReports& reports) { reports_ = &reports; }

  // The terminal answered the cursor string's ESC [ ? ... c (the Linux
  // console's cursor shape) as a device-attributes request, as st does: from
  // now on the string is sent without it, at the end and in a signal
  // handler's bytes too, so that no answer is left for the shell.
  void cursor_string_answered();

  // Puts a visible cursor where the screen has it and writes out the buffer;
  // takes a new terminal size first when there is one, and again when one
  // came while the buffer went out (a resize, a continue after a stop), so
  // that the terminal shows the screen when the program waits.
  void flush();
  // The end: scroll region cleared, attributes reset, the cursor visible where
  // the last output ended (at the start of the next row when that is not
  // column 1); written out at once. A new size or a stop that came before it
  // went out draws the screen again first, as a flush does; an end by a
  // termination signal sends only the end's bytes. Bytes to the same effect,
  // kept up to date at each write, are what a signal handler writes to put
  // the terminal back.
  void finish();

 private:
  void send(std::string_view bytes);
  void move_to(base::Cell where);
  void move_along_lines(base::Cell where);
  // False when the screen was drawn again on the way (the terminal turned out
  // to draw ambiguous glyphs wide): the rest of the bytes are drawn already.
  bool send_glyphs(int row, int column, std::string_view bytes);
  // Asks where the cursor stands after an ambiguous glyph, whose next cell is
  // `next_column`: true when the terminal drew the glyph two cells wide.
  bool glyph_drawn_wide(int next_column);
  void store(std::string_view bytes);  // into the room the buffer has
  void send_run(std::string_view bytes);
  void send_in_pieces(std::string_view bytes);
  void draw_output_area_again();
  void set_scroll_region();
  // Rewrites one row in place: addressed, written, erased to its end.
  void redraw_row(int row);
  void write_out();
  // Takes the terminal's new size, if there is one: the screen is drawn
  // again. True when it was.
  bool take_new_size_now();
  // After output was dropped: what was drawn since is not sent, CAN ends a
  // sequence the drop may have cut, and the terminal's cursor is unknown.
  void start_after_a_drop();
  void send_ending();
  // Builds the end's bytes for the screen as it is now and hands them to
  // the signal handlers.
  void prepare_ending();

  ByteSink& terminal_;
  base::Screen& screen_;
  const charset::GlyphTable& glyphs_;
  TerminalCapabilities capabilities_;
  const bool line_mode_;  // no cursor addressing: only CR LF, BS and glyphs
  std::unique_ptr<char[]> buffer_;  // a fixed size; the first used_ bytes wait to be written
  std::size_t used_ = 0;
  std::optional<base::Cell> terminal_cursor_;  // none when unknown
  bool drawn_ = false;  // the screen has been cleared once: the region is ours
  bool region_set_ = false;
  bool ending_waits_ = false;  // the buffer holds the end's bytes
  bool ended_ = false;         // the end's bytes went out whole
  // Output was dropped, and the terminal has not had the screen whole since:
  // nothing is sent until it is drawn again, or ended.
  bool dropped_ = false;
  std::string ending_;  // reserved at start: building it takes no memory
  CursorReports* reports_ = nullptr;
  bool width_asked_ = false;  // the terminal has been asked how wide it draws ambiguous glyphs
  bool stand_ins_ = false;    // it draws them wide: they are sent as one-cell stand-ins
};

}  // namespace terminal
