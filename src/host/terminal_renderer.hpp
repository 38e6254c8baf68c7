#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "host/glyphs.hpp"
#include "host/terminal.hpp"
#include "host/terminfo.hpp"

namespace host {

// Mirrors the console's screen on the terminal. The output area is the
// terminal's scroll region (rows 1 to H-1), so a scrolled line costs one
// line feed; the cursor is moved only when the next cell is elsewhere.
// Output collects in a buffer, written before every wait for a key or a
// device (flush), when it reaches 64 KiB, and at the end (finish).
class TerminalRenderer final : public console::ScreenObserver {
 public:
  TerminalRenderer(Terminal& terminal, console::Screen& screen, const GlyphTable& glyphs);

  void screen_cleared() override;
  void cells_written(console::Position where, std::string_view bytes) override;
  void output_area_scrolled() override;
  void cursor_shown(bool visible) override;
  void screen_resized() override;
  std::optional<console::Size> new_size() override;

  // Puts a visible cursor where the screen has it and writes out the buffer;
  // takes a new terminal size first when there is one.
  void flush();
  // The end: scroll region cleared, attributes reset, the cursor visible where
  // the last output ended (at the start of the next row when that is not
  // column 1); written out at once.
  void finish();
  // The bytes that put the terminal back after a crash.
  [[nodiscard]] std::string crash_restore_bytes() const;

 private:
  void send(std::string_view bytes);
  void move_to(console::Position where);
  void set_scroll_region();
  void redraw_row(int row);
  void write_out();

  Terminal& terminal_;
  console::Screen& screen_;
  const GlyphTable& glyphs_;
  TerminalCapabilities capabilities_;
  std::string buffer_;  // a fixed size; the first used_ bytes wait to be written
  std::size_t used_ = 0;
  std::optional<console::Position> terminal_cursor_;  // none when unknown
  bool drawn_ = false;  // the screen has been cleared once: the region is ours
  bool finished_ = false;
};

}  // namespace host
