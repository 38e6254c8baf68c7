#pragma once

#include <cstdint>

namespace base {

// A key as line entry sees it: the character code it gives. Three codes are
// editing keys; a key that gives no character code (a function key, an arrow
// other than Left, an Alt combination) is the byte 0.
using Key = std::uint8_t;

inline constexpr Key key_no_code = 0;
inline constexpr Key key_backspace = 8;  // also the Left arrow
inline constexpr Key key_enter = 13;
inline constexpr Key key_escape = 27;

// Where keys come from: the terminal, or a script in tests.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key; keys typed earlier come first, in the order typed.
  virtual Key next_key() = 0;
};

}  // namespace base
