#pragma once

#include <optional>
#include <string_view>

#include "base/screen.hpp"

namespace host {

// What the renderer draws on: the terminal in the program, a buffer in
// tests. It takes the renderer's bytes and tells it of a change of size.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all of the bytes; false when nothing takes them any more (the
  // terminal is gone).
  virtual bool write_all(std::string_view bytes) = 0;
  // The new size when it changed since the last call.
  virtual std::optional<console::Size> new_size() = 0;
};

}  // namespace host
