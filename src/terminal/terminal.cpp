#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.hpp"

namespace terminal {

std::unique_ptr<Terminal> Terminal::open(host::SignalHandling& signals) {
  host::Handle handle(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!handle.open() || ::isatty(handle.get()) == 0) return nullptr;
  return std::make_unique<Terminal>(std::move(handle), signals);
}

namespace {
// Time for the end's own bytes to reach a terminal that is only slow.
constexpr std::chrono::milliseconds termination_grace{50};
}  // namespace

// The handle is this program's own open of the terminal, so making it
// non-blocking affects no other program; a write then never waits inside
// the system, where a signal could not cut the wait short without a race.
Terminal::Terminal(host::Handle handle, host::SignalHandling& signals)
    : handle_(std::move(handle)), signals_(signals) {
  ::tcgetattr(handle_.get(), &modes_found_);
  const int flags = ::fcntl(handle_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(handle_.get(), F_SETFL, flags | O_NONBLOCK);
}

Terminal::~Terminal() { restore_modes(); }

base::Size Terminal::size() const {
  struct winsize window {};
  if (::ioctl(handle_.get(), TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) {
    return {80, 25};
  }
  return {window.ws_col, window.ws_row};
}

bool Terminal::same_device(int handle) const {
  const auto ours = host::terminal_device(handle_.get());
  return ours && host::terminal_device(handle) == ours;
}

void Terminal::enter_raw_mode() {
  struct termios& raw = raw_modes_;
  raw = modes_found_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(handle_.get(), TCSANOW, &raw) == 0;
  note_cooked_type_ahead();
}

void Terminal::note_cooked_type_ahead() {
  int waiting = 0;
  cooked_bytes_left_ = 0;
  if ((modes_found_.c_iflag & ICRNL) != 0 && ::ioctl(handle_.get(), FIONREAD, &waiting) == 0 && waiting > 0) {
    cooked_bytes_left_ = static_cast<std::size_t>(waiting);
  }
}

long Terminal::read_input(unsigned char* bytes, std::size_t count) {
  const long got = ::read(handle_.get(), bytes, count);
  for (long i = 0; i < got && cooked_bytes_left_ > 0; ++i, --cooked_bytes_left_) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
  return got;
}

void Terminal::restore_modes() {
  if (raw_) ::tcsetattr(handle_.get(), TCSANOW, &modes_found_);
  raw_ = false;
}

int Terminal::wait_allowed_ms() {
  if (host::noted_termination_signal() == 0) return -1;
  const auto now = std::chrono::steady_clock::now();
  if (!give_up_at_) give_up_at_ = now + termination_grace;
  if (now >= *give_up_at_) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*give_up_at_ - now);
  return static_cast<int>(left.count());
}

const volatile std::sig_atomic_t* Terminal::resize_signal() const { return host::resize_flag(); }

std::optional<base::Size> Terminal::new_size() {
  if (!host::take_resize()) return std::nullopt;
  return size();
}

Written Terminal::drop_waiting_output() {
  ::tcflush(handle_.get(), TCOFLUSH);
  return Written::dropped;
}

Written Terminal::write_all(std::string_view bytes) {
  const host::SignalHandling::Held held(signals_);
  while (!bytes.empty()) {
    const auto put = ::write(handle_.get(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put == 0 || (errno != EAGAIN && errno != EINTR)) return Written::gone;
    const int allowed_ms = wait_allowed_ms();
    // The end by a signal is due, or the bytes were drawn for another size;
    // an end keeps its grace, as its own bytes follow.
    if (allowed_ms == 0 || (allowed_ms < 0 && host::resize_pending())) return drop_waiting_output();
    signals_.wait_for_terminal(handle_.get(), bytes, allowed_ms);
  }
  return Written::all;
}

}  // namespace terminal
