#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

struct Size {
  int columns = 80;
  int rows = 25;
};

// Where a cell of the screen stands.
struct Cell {
  int row = 1;  // counted from 1
  int column = 1;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A display that mirrors the screen: the terminal's renderer, or nothing at
// all in tests, which read the cells directly.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void screen_cleared() = 0;
  // Bytes written into consecutive cells of one row, from `where` on.
  virtual void cells_written(Cell where, std::string_view bytes) = 0;
  virtual void output_area_scrolled() = 0;
  // Rows about to be written at the output area's bottom, each from its first
  // cell, shorter than the row and followed by a scroll: true when the
  // observer has drawn them all; false, and they are told one change at a
  // time. Asked before the screen holds them: the rows given are drawn, not
  // the cells.
  virtual bool rows_drawn_at_bottom(std::span<const std::string_view> /*rows*/) { return false; }
  virtual void cursor_shown(bool visible) = 0;
  virtual void screen_resized() = 0;  // redraw everything from the screen
  // The display's new size when it changed since the last call; asked before
  // each change of the screen, so that a resize is taken at once.
  virtual std::optional<Size> new_size() = 0;
  // A flag that a signal handler makes nonzero when a new size may wait: the
  // screen then asks new_size() only while it is set, at the cost of a load
  // and a compare per change. None: new_size() is asked every time.
  [[nodiscard]] virtual const volatile std::sig_atomic_t* resize_signal() const { return nullptr; }
};

// The console's screen: W x H cells of one byte each, and the cursor. Rows 1
// to H-1 are the output area, where all writing and scrolling happen; row H
// is blanked by clear() and never written. The screen knows nothing about
// terminals: an observer turns its changes into output.
class Screen {
 public:
  explicit Screen(Size size);

  void attach(ScreenObserver* observer) {
    observer_ = observer;
    resize_signal_ = observer != nullptr ? observer->resize_signal() : nullptr;
  }

  // All H rows become spaces; the cursor goes to row 1, column 1.
  void clear();
  // Writes the bytes from the cursor on, each into a cell; past the last
  // column the cursor goes to the next row, scrolling at the bottom of the
  // output area.
  void write(std::string_view bytes);
  // Cursor to column 1 of the next row, scrolling at the bottom.
  void end_line();
  // write, then end_line, for each row in turn.
  void write_lines(std::span<const std::string_view> rows);
  void write_line(std::string_view bytes) { write_lines({&bytes, 1}); }
  // Line entry's rubout: the cursor moves back one cell (from column 1 to the
  // last column of the row above) and that cell is blanked.
  void rub_out();
  void set_cursor_visible(bool visible);

  // The question being answered: from the start of its prompt, at the
  // cursor, up to end_entry, what is written and rubbed out is kept, so that
  // a resize lays it out again at the new width.
  void begin_entry();
  void end_entry();

  // The terminal changed size: rows keep their cells, cut or padded, with the
  // cursor's row kept in the output area; the question being answered is laid
  // out again from the start of its prompt; the observer redraws.
  void resize(Size size);
  // Resizes to the observer's new size, if it has one. Asked before every
  // change: while the observer's resize flag is clear, a load and a compare.
  void take_new_size() {
    if (observer_ != nullptr && (resize_signal_ == nullptr || *resize_signal_ != 0)) take_observers_size();
  }

  [[nodiscard]] Size size() const { return size_; }
  [[nodiscard]] Cell cursor() const { return cursor_; }
  [[nodiscard]] bool cursor_visible() const { return cursor_visible_; }
  [[nodiscard]] std::uint8_t cell(int row, int column) const;
  // The bytes of a whole row.
  [[nodiscard]] std::string_view row(int row) const;

 private:
  // Where a row's cells start in cells_.
  [[nodiscard]] std::size_t row_start(int row) const;
  void straighten_rows();
  void take_observers_size();
  char& at(int row, int column);
  [[nodiscard]] int last_output_row() const { return size_.rows - 1; }
  void next_row();
  // True when the rows all go in at the output area's bottom, from the
  // cursor at column 1, each shorter than the screen.
  [[nodiscard]] bool lay_at_bottom(std::span<const std::string_view> rows) const;
  void scroll_output_area();
  void scroll_cells();  // without telling the observer
  // The cells of an output-area position counted from row 1, column 1; a
  // position before it (a negative count) lies on rows scrolled away.
  [[nodiscard]] Cell cell_at(std::ptrdiff_t cell_count) const;
  [[nodiscard]] std::ptrdiff_t cell_count_at(Cell where) const;
  void lay_out_entry_again(Cell start);

  Size size_;
  // Row after row; the output area's rows are a ring whose row 1 is in place
  // first_output_row_, so that a scroll moves no cells. Row H is the last.
  std::string cells_;
  int first_output_row_ = 0;
  Cell cursor_;
  bool cursor_visible_ = false;
  ScreenObserver* observer_ = nullptr;
  const volatile std::sig_atomic_t* resize_signal_ = nullptr;  // the observer's, if it has one
  // The question being answered: where its prompt began (a row above row 1
  // once it scrolled away) and its bytes since.
  std::optional<Cell> entry_start_;
  std::string entry_bytes_;
};

}  // namespace base
