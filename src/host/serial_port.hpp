#pragma once

#include <memory>

#include "host/os_calls.hpp"

namespace host {

// How a serial port is set up; the defaults are 9600 baud, no parity, 8 data
// bits, 1 stop bit.
struct SerialSettings {
  unsigned speed = 9600;
  char parity = 'N';  // N, E, O, S (space) or M (mark)
  int data_bits = 8;
  int stop_bits = 1;
  bool hardware_handshake = false;  // CS
  bool rts_low = false;             // RS
};

// True for the speeds a port can be set to.
bool standard_speed(unsigned speed);

// An open serial port, held exclusively; its settings found at open come back
// when it is released.
class SerialPort {
 public:
  SerialPort();
  SerialPort(SerialPort&&) noexcept;
  SerialPort& operator=(SerialPort&&) noexcept;
  ~SerialPort();

  // Opens and sets up the port at this path, held exclusively: another
  // program holding it makes the open refused as busy.
  SysResult open(const char* path, const SerialSettings& settings);
  [[nodiscard]] int handle() const { return handle_.get(); }
  // Puts the settings back and gives the handle up to be closed by a request.
  int release();

 private:
  void restore();

  Handle handle_;
  std::unique_ptr<struct termios> found_;
};

// value 1 when the port has received a byte that waits to be read, 0 otherwise.
SysResult byte_waiting(int handle);

}  // namespace host
