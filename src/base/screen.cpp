#include "base/screen.hpp"

#include <algorithm>
#include <cstddef>

#include "base/byte_copy.hpp"

namespace base {

namespace {
constexpr char blank = ' ';
// A prompt and the longest answer line, held without asking for memory
// while the program runs.
constexpr std::size_t entry_room = 512;

// A screen needs at least one row of output area and one column; a larger
// size than any display has is taken as the largest that is used.
constexpr int largest_side = 4096;
Size usable(Size size) {
  return {std::clamp(size.columns, 1, largest_side), std::clamp(size.rows, 2, largest_side)};
}
}  // namespace

Screen::Screen(Size size)
    : size_(usable(size)),
      cells_(static_cast<std::size_t>(size_.columns) * static_cast<std::size_t>(size_.rows), blank) {
  entry_bytes_.reserve(entry_room);
}

std::size_t Screen::row_start(int row) const {
  const int area = last_output_row();
  int place = row > area ? row - 1 : first_output_row_ + row - 1;
  if (row <= area && place >= area) place -= area;  // round the ring, without a division
  return static_cast<std::size_t>(place) * static_cast<std::size_t>(size_.columns);
}

// Puts the output area's row 1 in the first place again, for the work that
// takes the area's cells as one run.
void Screen::straighten_rows() {
  if (first_output_row_ == 0) return;
  const auto columns = static_cast<std::ptrdiff_t>(size_.columns);
  std::rotate(cells_.begin(), cells_.begin() + first_output_row_ * columns,
              cells_.begin() + last_output_row() * columns);
  first_output_row_ = 0;
}

char& Screen::at(int row, int column) { return cells_[row_start(row) + static_cast<std::size_t>(column - 1)]; }

std::uint8_t Screen::cell(int row, int column) const {
  return static_cast<std::uint8_t>(cells_[row_start(row) + static_cast<std::size_t>(column - 1)]);
}

std::string_view Screen::row(int row) const {
  return std::string_view(cells_).substr(row_start(row), static_cast<std::size_t>(size_.columns));
}

void Screen::clear() {
  take_new_size();
  std::fill(cells_.begin(), cells_.end(), blank);
  first_output_row_ = 0;
  cursor_ = {1, 1};
  if (observer_ != nullptr) observer_->screen_cleared();
}

// The top row goes round to the bottom, blanked: no other cell moves.
inline void Screen::scroll_cells() {
  const auto top = cells_.begin() + static_cast<std::ptrdiff_t>(first_output_row_) * size_.columns;
  std::fill(top, top + size_.columns, blank);
  if (++first_output_row_ == last_output_row()) first_output_row_ = 0;
  cursor_.row = last_output_row();
  if (entry_start_) --entry_start_->row;
}

void Screen::write(std::string_view bytes) {
  while (!bytes.empty()) {
    take_new_size();
    const auto room = static_cast<std::size_t>(size_.columns - cursor_.column + 1);
    const std::string_view piece = bytes.substr(0, room);
    copy_bytes(piece, &at(cursor_.row, cursor_.column));
    if (observer_ != nullptr) observer_->cells_written(cursor_, piece);
    if (entry_start_) entry_bytes_.append(piece);
    bytes.remove_prefix(piece.size());
    if (piece.size() == room) {
      next_row();
    } else {
      cursor_.column += static_cast<int>(piece.size());
    }
  }
}

void Screen::end_line() {
  take_new_size();
  next_row();
}

bool Screen::lay_at_bottom(std::span<const std::string_view> rows) const {
  return cursor_.column == 1 && cursor_.row == last_output_row() && !entry_start_ &&
         std::all_of(rows.begin(), rows.end(),
                     [this](std::string_view row) { return row.size() < static_cast<std::size_t>(size_.columns); });
}

// The echo of the fields, most often short rows at the output area's bottom:
// they go to the observer in one call, and a row that scrolls away within
// the call is not laid in.
void Screen::write_lines(std::span<const std::string_view> rows) {
  take_new_size();
  if (lay_at_bottom(rows) && (observer_ == nullptr || observer_->rows_drawn_at_bottom(rows))) {
    const auto area = static_cast<std::size_t>(last_output_row());
    if (rows.size() < area) {
      for (const std::string_view row : rows) {
        copy_bytes(row, &at(cursor_.row, 1));
        scroll_cells();
      }
      return;
    }
    // Every row the area holds scrolls away, and so do all these rows but
    // the last ones, which stand in its rows over blanks, its bottom row left
    // blank by the last scroll.
    const auto columns = static_cast<std::size_t>(size_.columns);
    std::fill_n(cells_.begin(), area * columns, blank);
    first_output_row_ = 0;
    const auto kept = rows.last(area - 1);
    for (std::size_t each = 0; each < kept.size(); ++each) copy_bytes(kept[each], &cells_[each * columns]);
    return;
  }
  for (const std::string_view row : rows) {
    write(row);
    end_line();
  }
}

void Screen::next_row() {
  cursor_.column = 1;
  if (cursor_.row < last_output_row()) {
    ++cursor_.row;
  } else {
    scroll_output_area();
  }
}

void Screen::scroll_output_area() {
  scroll_cells();
  if (observer_ != nullptr) observer_->output_area_scrolled();
}

void Screen::rub_out() {
  take_new_size();
  if (entry_start_ && !entry_bytes_.empty()) {
    entry_bytes_.pop_back();
    if (cursor_ == Cell{1, 1} && entry_start_->row < 1) {
      // The entry's row above scrolled away: it comes back from the entry's
      // bytes, so that the screen still shows what the line holds.
      ++entry_start_->row;
      lay_out_entry_again(*entry_start_);
      if (observer_ != nullptr) observer_->screen_resized();
      return;
    }
  }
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
  // The new cells come first: when there is no memory for them, the screen
  // stays whole at its old size for the failure report.
  const Size wanted = usable(size);
  std::string cells(static_cast<std::size_t>(wanted.columns) * static_cast<std::size_t>(wanted.rows), blank);
  straighten_rows();
  const Size old = size_;
  size_ = wanted;
  // Rows scrolled off the top so that the cursor's row stays in the output area.
  const int shift = std::max(0, cursor_.row - last_output_row());
  for (int row = 1; row <= last_output_row() && row + shift < old.rows; ++row) {
    for (int column = 1; column <= std::min(old.columns, size_.columns); ++column) {
      cells[static_cast<std::size_t>((row - 1) * size_.columns + (column - 1))] =
          cells_[static_cast<std::size_t>((row + shift - 1) * old.columns + (column - 1))];
    }
  }
  cells_ = std::move(cells);
  cursor_.row -= shift;
  cursor_.column = std::min(cursor_.column, size_.columns);
  if (entry_start_) {
    // A start that had scrolled away is taken as the top left corner: the
    // rows above it are gone.
    const Cell start{entry_start_->row - shift, std::min(entry_start_->column, size_.columns)};
    lay_out_entry_again(start.row < 1 ? Cell{1, 1} : start);
  }
  if (observer_ != nullptr) observer_->screen_resized();
}

void Screen::take_observers_size() {
  if (const auto size = observer_->new_size()) resize(*size);
}

void Screen::begin_entry() {
  entry_start_ = cursor_;
  entry_bytes_.clear();
}

void Screen::end_entry() {
  entry_start_.reset();
  entry_bytes_.clear();
}

std::ptrdiff_t Screen::cell_count_at(Cell where) const {
  return static_cast<std::ptrdiff_t>(where.row - 1) * size_.columns + (where.column - 1);
}

Cell Screen::cell_at(std::ptrdiff_t cell_count) const {
  const std::ptrdiff_t columns = size_.columns;
  // Rounded down, so that a position above row 1 keeps its column.
  const std::ptrdiff_t rows = cell_count >= 0 ? cell_count / columns : -((-cell_count + columns - 1) / columns);
  return {static_cast<int>(rows + 1), static_cast<int>(cell_count - rows * columns + 1)};
}

// Writes the entry's bytes again from `start`, as writing them at this width
// would have: everything after the start is the entry, and the area scrolls
// up when the cursor would end below it.
void Screen::lay_out_entry_again(Cell start) {
  straighten_rows();
  const std::ptrdiff_t area = cell_count_at({last_output_row() + 1, 1});
  const auto length = static_cast<std::ptrdiff_t>(entry_bytes_.size());
  std::ptrdiff_t first = cell_count_at(start);
  if (first + length >= area) {
    const std::ptrdiff_t rows_up = (first + length - area) / size_.columns + 1;
    const std::ptrdiff_t cells_up = std::min(rows_up * size_.columns, area);
    std::copy(cells_.begin() + cells_up, cells_.begin() + area, cells_.begin());
    first -= rows_up * size_.columns;
  }
  std::fill(cells_.begin() + std::max<std::ptrdiff_t>(first, 0), cells_.begin() + area, blank);
  for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(-first, 0); i < length; ++i) {
    cells_[static_cast<std::size_t>(first + i)] = entry_bytes_[static_cast<std::size_t>(i)];
  }
  entry_start_ = cell_at(first);
  cursor_ = cell_at(first + length);
}

}  // namespace base
