#include "host/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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

namespace {
// The terminal device a handle reaches. An open of /dev/tty has the device
// number of /dev/tty itself, not of the terminal it stands for; the
// terminal driver knows which that is. None for a handle that is no terminal.
std::optional<unsigned int> terminal_device(int handle) {
  unsigned int device = 0;
  if (::ioctl(handle, TIOCGDEV, &device) != 0) return std::nullopt;
  return device;
}
}  // namespace

bool Terminal::same_device(int handle) const {
  const auto ours = terminal_device(handle_.get());
  return ours && terminal_device(handle) == ours;
}

void Terminal::enter_raw_mode() {
  struct termios raw = modes_found_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(handle_.get(), TCSANOW, &raw) == 0;
}

void Terminal::restore_modes() {
  if (raw_) ::tcsetattr(handle_.get(), TCSADRAIN, &modes_found_);
  raw_ = false;
}

bool Terminal::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto put = ::write(handle_.get(), bytes.data(), bytes.size());
    if (put > 0) {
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
