/*
 * Keeps the modes the terminal had at construction and derives both the raw modes and the later
 * restore from that copy. Entering raw mode also counts the input already queued, and read_input
 * uses up that count as it turns early LFs back into CRs.
 */
#include "host/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.hpp"

namespace host {

std::unique_ptr<Terminal> Terminal::open() {
  Handle handle(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!handle.open() || ::isatty(handle.get()) == 0) return nullptr;
  return std::make_unique<Terminal>(std::move(handle));
}

Terminal::Terminal(Handle handle) : handle_(std::move(handle)) {
  ::tcgetattr(handle_.get(), &modes_found_);
}

Terminal::~Terminal() { restore_modes(); }

console::Size Terminal::size() const {
  struct winsize window {};
  if (::ioctl(handle_.get(), TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) {
    return {80, 25};
  }
  return {window.ws_col, window.ws_row};
}

void Terminal::enter_raw_mode() {
  struct termios raw = modes_found_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // A read waits without limit for at least one byte.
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
  // With 5 bytes counted, a read of 3 leaves 2 for the next call; at 0, LF passes unchanged. A
  // failed read gives -1 and skips the loop.
  for (long i = 0; i < got && cooked_bytes_left_ > 0; ++i, --cooked_bytes_left_) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
  return got;
}

void Terminal::restore_modes() {
  // TCSADRAIN lets output already written leave under the raw modes, before OPOST can alter it.
  // Clearing raw_ makes a repeated call, such as the destructor's, do nothing.
  if (raw_) ::tcsetattr(handle_.get(), TCSADRAIN, &modes_found_);
  raw_ = false;
}

bool Terminal::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto put = ::write(handle_.get(), bytes.data(), bytes.size());
    if (put > 0) {
      // A short write is normal: the loop goes on with the remainder.
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace host
