#include "keys/terminal_keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/signals.hpp"

namespace keys {

namespace {
constexpr int esc_delay_ms = 50;
}

base::Key TerminalKeyboard::next_key() {
  for (;;) {
    if (const auto key = decoder_.next_key()) return *key;
    take_input();
  }
}

void TerminalKeyboard::take_input() {
  renderer_.flush();
  if (!read_input(decoder_.waiting() ? esc_delay_ms : -1)) decoder_.expire();
}

std::optional<int> TerminalKeyboard::reported_column(std::chrono::milliseconds wait) {
  decoder_.await_cursor_report();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (const auto column = decoder_.take_reported_column()) return column;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;  // a later answer is still taken out of the keys
    read_input(static_cast<int>(left.count()));
  }
}

bool TerminalKeyboard::read_input(int timeout_ms) {
  pollfd waits[2] = {{terminal_.handle(), POLLIN, 0}, {host::wakeup_handle(), POLLIN, 0}};
  const int ready = ::poll(waits, host::wakeup_handle() >= 0 ? 2 : 1, timeout_ms);
  if (ready == 0) return false;
  if (ready < 0) {
    if (errno == EINTR) terminal_.end_if_signalled();
    return true;
  }
  if ((waits[1].revents & POLLIN) != 0) {
    host::drain_wakeup();
    terminal_.end_if_signalled();
  }
  if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    unsigned char bytes[256];
    const long got = terminal_.read_input(bytes, sizeof bytes);
    if (got > 0) {
      for (long i = 0; i < got; ++i) decoder_.push(bytes[i]);
      if (decoder_.take_device_attributes_answer()) renderer_.cursor_string_answered();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      host::note_termination(SIGHUP);  // the terminal is gone
      terminal_.end_if_signalled();
    }
  }
  return true;
}

}  // namespace keys
