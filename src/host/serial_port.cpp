/*
 * Opens a serial port in raw mode with the asked settings and puts the earlier modes back
 * afterwards. The open works on local objects and moves them into the members only after its last
 * step that can fail, so a refused open leaves the members as they were. The saved modes also mark
 * that there is something to restore: whichever of release and the destructor comes first uses
 * them and drops them.
 */
#include "host/serial_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace host {

namespace {

struct Speed {
  unsigned rate;
  speed_t code;
};

constexpr std::array speeds = {
    Speed{50, B50},         Speed{75, B75},         Speed{110, B110},       Speed{134, B134},
    Speed{150, B150},       Speed{200, B200},       Speed{300, B300},       Speed{600, B600},
    Speed{1200, B1200},     Speed{1800, B1800},     Speed{2400, B2400},     Speed{4800, B4800},
    Speed{9600, B9600},     Speed{19200, B19200},   Speed{38400, B38400},   Speed{57600, B57600},
    Speed{115200, B115200}, Speed{230400, B230400},
};

speed_t speed_code(unsigned rate) {
  for (const Speed& speed : speeds) {
    if (speed.rate == rate) return speed.code;
  }
  // A rate outside the table becomes 9600 without an error; standard_speed tells beforehand
  // whether a rate is listed.
  return B9600;
}

void apply(struct termios& modes, const SerialSettings& settings) {
  ::cfmakeraw(&modes);
  modes.c_cflag |= CLOCAL | CREAD;
  // Cleared first, or bits found on the port would mix with those set below.
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  constexpr std::array<tcflag_t, 4> sizes = {CS5, CS6, CS7, CS8};
  // data_bits must be 5 to 8: 7 gives index 2, which is CS7.
  modes.c_cflag |= sizes[static_cast<std::size_t>(settings.data_bits - 5)];
  switch (settings.parity) {
    case 'E': modes.c_cflag |= PARENB; break;
    case 'O': modes.c_cflag |= PARENB | PARODD; break;
    // CMSPAR makes the parity bit constant: 0 here, 1 for mark, where PARODD is added.
    case 'S': modes.c_cflag |= PARENB | CMSPAR; break;
    case 'M': modes.c_cflag |= PARENB | CMSPAR | PARODD; break;
    default: break;
  }
  if (settings.stop_bits == 2) modes.c_cflag |= CSTOPB;
  if (settings.hardware_handshake) modes.c_cflag |= CRTSCTS;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  ::cfsetispeed(&modes, speed_code(settings.speed));
  ::cfsetospeed(&modes, speed_code(settings.speed));
}

SysResult refused_now() { return refusal(errno); }

}  // namespace

bool standard_speed(unsigned rate) {
  for (const Speed& speed : speeds) {
    if (speed.rate == rate) return true;
  }
  return false;
}

SerialPort::SerialPort() = default;
SerialPort::SerialPort(SerialPort&&) noexcept = default;
SerialPort& SerialPort::operator=(SerialPort&&) noexcept = default;
SerialPort::~SerialPort() { restore(); }

SysResult SerialPort::open(const char* path, const SerialSettings& settings) {
  // O_NONBLOCK so that a port waiting for carrier does not hang the open.
  Handle port(::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port.open()) return refused_now();
  auto found = std::make_unique<struct termios>();
  if (::tcgetattr(port.get(), found.get()) != 0) return refused_now();
  if (::ioctl(port.get(), TIOCEXCL) != 0) return refused_now();
  // Only the copy is changed, so found keeps the modes that restore puts back.
  struct termios modes = *found;
  apply(modes, settings);
  if (::tcsetattr(port.get(), TCSANOW, &modes) != 0) return refused_now();
  if (settings.rts_low) {
    int rts = TIOCM_RTS;
    ::ioctl(port.get(), TIOCMBIC, &rts);  // a pseudo-terminal has no modem lines
  }
  const int flags = ::fcntl(port.get(), F_GETFL);
  // Waiting is turned on again after the open, so a read blocks until at least one byte is there,
  // as VMIN asks.
  if (flags < 0 || ::fcntl(port.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return refused_now();
  handle_ = std::move(port);
  found_ = std::move(found);
  return success(handle_.get());
}

void SerialPort::restore() {
  // TCSADRAIN lets output already written go out under the old settings before the modes change.
  if (handle_.open() && found_) {
    ::tcsetattr(handle_.get(), TCSADRAIN, found_.get());
    ::ioctl(handle_.get(), TIOCNXCL);
  }
  found_.reset();
}

int SerialPort::release() {
  // Must come before the handle is given up, since restoring needs it.
  restore();
  return handle_.release();
}

SysResult byte_waiting(int handle) {
  pollfd wait{handle, POLLIN, 0};
  // The timeout of 0 makes this a look, not a wait.
  const int ready = ::poll(&wait, 1, 0);
  if (ready < 0) return refused_now();
  return success((wait.revents & POLLIN) != 0 ? 1 : 0);
}

}  // namespace host
