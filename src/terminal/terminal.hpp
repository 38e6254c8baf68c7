#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/screen.hpp"
#include "host/os_calls.hpp"
#include "host/signals.hpp"
#include "terminal/byte_sink.hpp"

namespace terminal {

// The controlling terminal, opened as /dev/tty for keys and the screen. Raw
// mode while the program runs; the modes found at start come back with
// restore_modes (and on destruction).
class Terminal final : public ByteSink {
 public:
  // None when the process has no controlling terminal.
  static std::unique_ptr<Terminal> open(host::SignalHandling& signals);
  // Its writes and waits go through the signal handling.
  Terminal(host::Handle handle, host::SignalHandling& signals);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  [[nodiscard]] int handle() const { return handle_.get(); }
  [[nodiscard]] const struct termios& modes_found() const { return modes_found_; }
  [[nodiscard]] const struct termios& raw_modes() const { return raw_modes_; }
  // The size now; 80 x 25 when the terminal does not know it.
  [[nodiscard]] base::Size size() const;
  // True when the handle reaches this terminal, by whatever path it was
  // opened (/dev/tty, the terminal's own node, /proc/self/fd/N).
  [[nodiscard]] bool same_device(int handle) const;

  // No echo, no line editing, no signal keys, no flow control; type-ahead is
  // kept (TCSANOW, never a flush).
  void enter_raw_mode();
  // At once (TCSANOW): a terminal that takes no output must not hold it up.
  void restore_modes();

  // Reads what the terminal has sent, as read() does. The bytes that were
  // waiting when raw mode was set went through the cooked modes, where Enter
  // became LF when they had ICRNL: such an LF is given as CR again.
  long read_input(unsigned char* bytes, std::size_t count);

  // Writes all bytes, with the signals held so that no sequence is ever cut
  // in half, waiting for the terminal as long as it takes them. Once a
  // termination signal is noted it waits no more than a short grace in all,
  // so that a terminal that takes no output cannot hold the end up; and it
  // does not wait for bytes drawn before a resize that has come since. What
  // has not gone out then is dropped, with what waits in the kernel, so that
  // the next bytes written are the next the terminal gets.
  Written write_all(std::string_view bytes) override;
  // The size now, when a resize was signalled since the last call.
  std::optional<base::Size> new_size() override;
  [[nodiscard]] const volatile std::sig_atomic_t* resize_signal() const override;
  void end_if_signalled() override {
    signals_.end_if_signalled();
  }
  // What the program waits through while the terminal is its console.
  [[nodiscard]] host::SignalHandling& signals() const { return signals_; }

 private:
  // Counts the bytes already waiting, typed while the cooked modes were on.
  void note_cooked_type_ahead();
  // How long a write may still wait, in milliseconds: -1 without a noted
  // termination signal, 0 once its grace has passed.
  int wait_allowed_ms();
  Written drop_waiting_output();

  host::Handle handle_;
  host::SignalHandling& signals_;
  struct termios modes_found_ {};
  struct termios raw_modes_ {};
  bool raw_ = false;
  std::size_t cooked_bytes_left_ = 0;  // of those waiting when raw mode was set
  std::optional<std::chrono::steady_clock::time_point> give_up_at_;
};

}  // namespace terminal
