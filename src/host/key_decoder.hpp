#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/keyboard.hpp"

namespace host {

// Turns the bytes a terminal sends into the keys of line entry:
//   CR -> Enter; DEL and BS -> Backspace; the unmodified Left arrow
//   (ESC [ D, ESC [ 1 D, ESC O D) -> Backspace; a lone ESC -> Esc once the
//   Esc delay has passed; every other escape sequence (ESC [ params final,
//   ESC O x, ESC [ [ x, ESC x, ESC ESC ..., a sequence cut short) -> one key
//   with no character code; on a UTF-8 terminal a UTF-8 character -> the
//   code page 437 byte whose glyph it is (0 when it has none), a byte that is
//   not valid UTF-8 -> that byte; every other byte -> its own code.
// Bytes may arrive one at a time, split anywhere.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8_terminal) : utf8_(utf8_terminal) {}

  void push(std::uint8_t byte);
  // The Esc delay passed with no further byte: what is open is complete.
  void expire();
  // True while an escape sequence or a UTF-8 character is incomplete, so the
  // reader should wait at most the Esc delay for the next byte.
  [[nodiscard]] bool waiting() const;
  // The oldest decoded key, if any.
  std::optional<console::Key> next_key();

 private:
  // (private state is the implementer's)
  bool utf8_;
  std::deque<console::Key> keys_;
};

}  // namespace host
