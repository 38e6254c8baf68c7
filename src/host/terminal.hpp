#pragma once

#include <termios.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/screen.hpp"
#include "host/os_calls.hpp"

namespace host {

// The controlling terminal, opened as /dev/tty for keys and the screen. Raw
// mode while the program runs; the modes found at start come back with
// restore_modes (and on destruction).
class Terminal {
 public:
  // None when the process has no controlling terminal.
  static std::unique_ptr<Terminal> open();
  explicit Terminal(Handle handle);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  [[nodiscard]] int handle() const { return handle_.get(); }
  [[nodiscard]] const struct termios& modes_found() const { return modes_found_; }
  // The size now; 80 x 25 when the terminal does not know it.
  [[nodiscard]] console::Size size() const;

  // No echo, no line editing, no signal keys, no flow control; type-ahead is
  // kept (TCSANOW, never a flush).
  void enter_raw_mode();
  void restore_modes();

  // Reads what the terminal has sent, as read() does. The bytes that were
  // waiting when raw mode was set went through the cooked modes, where Enter
  // became LF when they had ICRNL: such an LF is given as CR again.
  long read_input(unsigned char* bytes, std::size_t count);

  // Writes all bytes, going on after a signal, so that no sequence is ever
  // cut in half. False when the terminal is gone.
  bool write_all(std::string_view bytes);

 private:
  // Counts the bytes already waiting, typed while the cooked modes were on.
  void note_cooked_type_ahead();

  Handle handle_;
  struct termios modes_found_ {};
  bool raw_ = false;
  std::size_t cooked_bytes_left_ = 0;  // of those waiting when raw mode was set
};

}  // namespace host
