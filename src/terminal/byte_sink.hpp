#pragma once

#include <cstdint>
#include <csignal>
#include <optional>
#include <string_view>

#include "base/screen.hpp"

namespace terminal {

// What came of bytes handed to a sink.
enum class Written : std::uint8_t {
  all,
  // Not all went out, and what still waited in the system was dropped with
  // them: the terminal took no output by the time a termination signal's end
  // was due, or its size changed while they waited. It may hold a sequence
  // cut short, and no longer shows what was drawn.
  dropped,
  gone,  // nothing takes them any more (the terminal is gone)
};

// What the renderer draws on: the terminal in the program, a buffer in
// tests. It takes the renderer's bytes and tells it of a change of size.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Written write_all(std::string_view bytes) = 0;
  // The new size when it changed since the last call.
  virtual std::optional<base::Size> new_size() = 0;
  // Nonzero while a new size may wait (see ScreenObserver); none: ask.
  [[nodiscard]] virtual const volatile std::sig_atomic_t* resize_signal() const { return nullptr; }
  // Called once written bytes are out, where the program may end: the
  // terminal acts on a termination signal noted meanwhile.
  virtual void end_if_signalled() {}
};

}  // namespace terminal
