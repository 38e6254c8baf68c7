#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// How a byte shows on a terminal: as its glyph in the terminal's character
// set, so that no byte of a text acts on the terminal. The run hands one to
// what writes a record to a terminal without the console.
class ByteGlyphs {
 public:
  [[nodiscard]] virtual std::string_view glyph(std::uint8_t byte) const = 0;

 protected:
  ~ByteGlyphs() = default;
};

}  // namespace base
