#pragma once

// The libvterm terminal emulator in the test's own process: bytes are fed in,
// the cells, the cursor and the modes they leave are read back. The pty driver
// feeds it what a program writes to its terminal; in-process tests feed it
// what the renderer sends.

#include <vterm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace e2e {

struct CursorPos {
  int row = 1;  // 1-based
  int col = 1;  // 1-based
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};
std::ostream& operator<<(std::ostream& out, const CursorPos& pos);

class Emulator {
 public:
  // A screen of rows x cols cells. A UTF-8 terminal decodes UTF-8; any other
  // takes each byte 20h-7Eh and A0h-FFh as one character and 80h-9Fh as an
  // 8-bit control, as an 8-bit terminal does. Throws std::invalid_argument
  // for a size below 1 x 1.
  Emulator(int rows, int cols, bool utf8 = true);
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Where the bytes the emulator sends go: the keys it encodes, its answers
  // to queries. Dropped until this is set.
  void send_output_to(std::function<void(std::string_view)> output);

  void feed(std::string_view bytes);
  // New size; the cells that fit are kept.
  void resize(int rows, int cols);

  // A VTermKey as the emulator encodes it: VTERM_KEY_ENTER is CR,
  // VTERM_KEY_BACKSPACE is 7Fh, VTERM_KEY_FUNCTION(1) is ESC O P, ...
  // (an int, because VTERM_KEY_FUNCTION(n) is one).
  void key(int key, VTermModifier mod = VTERM_MOD_NONE);
  void unichar(std::uint32_t c, VTermModifier mod = VTERM_MOD_NONE);

  // ---- The screen. Rows and columns are 1-based. ----
  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] int cols() const { return cols_; }
  // The first character of the cell; ' ' for a blank, U'\0' for the right
  // half of a double-width character.
  [[nodiscard]] char32_t cell(int row, int col) const;
  // The row as UTF-8, trailing blanks removed.
  [[nodiscard]] std::string row_text(int row) const;
  // All rows joined with '\n' (each trimmed as by row_text).
  [[nodiscard]] std::string screen_text() const;
  [[nodiscard]] CursorPos cursor() const;
  [[nodiscard]] bool cursor_visible() const { return cursor_visible_; }
  [[nodiscard]] bool alt_screen_active() const { return alt_screen_active_; }
  // The alternate screen was switched on at least once.
  [[nodiscard]] bool alt_screen_used() const { return alt_screen_used_; }
  [[nodiscard]] int bells() const { return bells_; }

 private:
  struct VTermDeleter {
    void operator()(VTerm* vt) const { vterm_free(vt); }
  };

  static void on_output(const char* bytes, std::size_t len, void* self);
  static int on_settermprop(VTermProp prop, VTermValue* value, void* self);
  static int on_bell(void* self);
  [[nodiscard]] VTermScreenCell screen_cell(int row, int col) const;

  int rows_;
  int cols_;
  std::unique_ptr<VTerm, VTermDeleter> vt_;
  VTermScreen* screen_ = nullptr;
  std::function<void(std::string_view)> output_;
  bool cursor_visible_ = true;
  bool alt_screen_active_ = false;
  bool alt_screen_used_ = false;
  int bells_ = 0;
};

}  // namespace e2e
