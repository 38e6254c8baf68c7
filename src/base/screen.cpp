#include "base/screen.hpp"

#include <algorithm>

namespace console {

namespace {
constexpr char blank = ' ';

// A screen needs at least one row of output area and one column; a larger
// size than any display has is taken as the largest that is used.
constexpr int largest_side = 4096;
Size usable(Size size) {
  return {std::clamp(size.columns, 1, largest_side), std::clamp(size.rows, 2, largest_side)};
}
}  // namespace

Screen::Screen(Size size)
    : size_(usable(size)),
      cells_(static_cast<std::size_t>(size_.columns) * static_cast<std::size_t>(size_.rows), blank) {}

char& Screen::at(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * size_.columns + (column - 1))];
}

std::uint8_t Screen::cell(int row, int column) const {
  return static_cast<std::uint8_t>(cells_[static_cast<std::size_t>((row - 1) * size_.columns + (column - 1))]);
}

std::string_view Screen::row(int row) const {
  return std::string_view(cells_).substr(static_cast<std::size_t>((row - 1) * size_.columns),
                                         static_cast<std::size_t>(size_.columns));
}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), blank);
  cursor_ = {1, 1};
  if (observer_ != nullptr) observer_->screen_cleared();
}

void Screen::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto room = static_cast<std::size_t>(size_.columns - cursor_.column + 1);
    const std::string_view piece = bytes.substr(0, room);
    std::copy(piece.begin(), piece.end(), &at(cursor_.row, cursor_.column));
    if (observer_ != nullptr) observer_->cells_written(cursor_, piece);
    bytes.remove_prefix(piece.size());
    if (piece.size() == room) {
      next_row();
    } else {
      cursor_.column += static_cast<int>(piece.size());
    }
  }
}

void Screen::end_line() { next_row(); }

void Screen::next_row() {
  cursor_.column = 1;
  if (cursor_.row < last_output_row()) {
    ++cursor_.row;
  } else {
    scroll_output_area();
  }
}

void Screen::scroll_output_area() {
  const auto row_length = static_cast<std::ptrdiff_t>(size_.columns);
  const auto output_end = cells_.begin() + row_length * last_output_row();
  std::copy(cells_.begin() + row_length, output_end, cells_.begin());
  std::fill(output_end - row_length, output_end, blank);
  cursor_.row = last_output_row();
  if (observer_ != nullptr) observer_->output_area_scrolled();
}

void Screen::rub_out() {
  if (cursor_.column > 1) {
    --cursor_.column;
  } else if (cursor_.row > 1) {
    --cursor_.row;
    cursor_.column = size_.columns;
  } else {
    return;  // nothing lies before the first cell
  }
  at(cursor_.row, cursor_.column) = blank;
  if (observer_ != nullptr) observer_->cells_written(cursor_, " ");
}

void Screen::set_cursor_visible(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  if (observer_ != nullptr) observer_->cursor_shown(visible);
}

void Screen::resize(Size size) {
  const Size old = size_;
  size_ = usable(size);
  // Rows scrolled off the top so that the cursor's row stays in the output area.
  const int shift = std::max(0, cursor_.row - last_output_row());
  std::string cells(static_cast<std::size_t>(size_.columns) * static_cast<std::size_t>(size_.rows), blank);
  for (int row = 1; row <= last_output_row() && row + shift < old.rows; ++row) {
    for (int column = 1; column <= std::min(old.columns, size_.columns); ++column) {
      cells[static_cast<std::size_t>((row - 1) * size_.columns + (column - 1))] =
          cells_[static_cast<std::size_t>((row + shift - 1) * old.columns + (column - 1))];
    }
  }
  cells_ = std::move(cells);
  cursor_.row -= shift;
  cursor_.column = std::min(cursor_.column, size_.columns);
  if (observer_ != nullptr) observer_->screen_resized();
}

}  // namespace console
