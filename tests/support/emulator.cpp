/*
 * Drives a libvterm terminal and turns its state into text and positions a test can compare. Bytes
 * passed to feed() change libvterm's screen; while it parses them, it calls back into the static
 * handlers, which find their object through the registered this pointer and record modes and bells
 * or forward reply bytes. Readers go through screen_cell(), which checks the 1-based position
 * against rows_ and cols_, so those two must always match the size libvterm was given.
 */
#include "emulator.hpp"

#include <stdexcept>

#include "utf8.hpp"

namespace e2e {

namespace {

// What libvterm keeps in the right half of a double-width character.
constexpr std::uint32_t right_half = 0xFFFFFFFF;

void check_size(int rows, int cols) {
  if (rows < 1 || cols < 1) throw std::invalid_argument("terminal size must be positive");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CursorPos& pos) {
  return out << "row " << pos.row << ", col " << pos.col;
}

Emulator::Emulator(int rows, int cols, bool utf8) : rows_(rows), cols_(cols) {
  check_size(rows, cols);
  vt_.reset(vterm_new(rows_, cols_));
  if (!vt_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_.get(), utf8 ? 1 : 0);
  vterm_output_set_callback(vt_.get(), &Emulator::on_output, this);
  screen_ = vterm_obtain_screen(vt_.get());
  // libvterm keeps the pointer to this table rather than a copy, so it has to outlive every
  // emulator. The entries left null are events nobody here listens to.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &Emulator::on_settermprop;
    c.bell = &Emulator::on_bell;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without it a switch to the alternate screen goes unseen.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

void Emulator::send_output_to(std::function<void(std::string_view)> output) { output_ = std::move(output); }

void Emulator::feed(std::string_view bytes) {
  vterm_input_write(vt_.get(), bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void Emulator::resize(int rows, int cols) {
  // Checked before anything is assigned, so a rejected size leaves the old one in force.
  check_size(rows, cols);
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_.get(), rows, cols);
}

void Emulator::key(int key, VTermModifier mod) {
  vterm_keyboard_key(vt_.get(), static_cast<VTermKey>(key), mod);
}

void Emulator::unichar(std::uint32_t c, VTermModifier mod) { vterm_keyboard_unichar(vt_.get(), c, mod); }

// The view borrows libvterm's bytes for the length of the call; a receiver that needs them later
// must copy them.
void Emulator::on_output(const char* bytes, std::size_t len, void* self) {
  auto* emulator = static_cast<Emulator*>(self);
  if (emulator->output_) emulator->output_(std::string_view(bytes, len));
}

int Emulator::on_settermprop(VTermProp prop, VTermValue* value, void* self) {
  auto* emulator = static_cast<Emulator*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    emulator->cursor_visible_ = value->boolean != 0;
  } else if (prop == VTERM_PROP_ALTSCREEN) {
    emulator->alt_screen_active_ = value->boolean != 0;
    // Latches: leaving the alternate screen clears the active flag but not this one.
    emulator->alt_screen_used_ = emulator->alt_screen_used_ || emulator->alt_screen_active_;
  }
  return 1;
}

int Emulator::on_bell(void* self) {
  ++static_cast<Emulator*>(self)->bells_;
  return 1;
}

VTermScreenCell Emulator::screen_cell(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", col " + std::to_string(col));
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return cell;
}

char32_t Emulator::cell(int row, int col) const {
  const std::uint32_t c = screen_cell(row, col).chars[0];
  if (c == 0) return U' ';
  if (c == right_half) return U'\0';
  return static_cast<char32_t>(c);
}

std::string Emulator::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    const VTermScreenCell cell = screen_cell(row, col);
    // A cell never written becomes a space, so that later text keeps its column.
    if (cell.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    if (cell.chars[0] == right_half) continue;
    // A cell holds a base character and any combining ones, ended by 0 unless the array is full.
    for (std::uint32_t c : cell.chars) {
      if (c == 0) break;
      utf8::append(text, static_cast<char32_t>(c));
    }
    // For a character of width 2 at column 5, col becomes 6 here and 7 by the loop's increment.
    if (cell.width > 1) col += cell.width - 1;  // the right half holds nothing of its own
  }
  // On a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Emulator::screen_text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text.push_back('\n');
    text += row_text(row);
  }
  return text;
}

CursorPos Emulator::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return CursorPos{pos.row + 1, pos.col + 1};
}

}  // namespace e2e
