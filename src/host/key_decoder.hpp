#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "base/keyboard.hpp"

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
  enum class Open : std::uint8_t {
    nothing,
    escape,         // ESC
    escape_escape,  // ESC ESC
    csi,            // ESC [ ...
    ss3,            // ESC O
    linux_fkey,     // ESC [ [
    utf8_char,      // a UTF-8 lead byte and some of its continuation bytes
  };
  // Whether the parameters of an ESC [ sequence read so far are none, exactly
  // "1", or anything else: all the Left arrow test needs, whatever their length.
  enum class Params : std::uint8_t { none, one, other };

  bool continue_open(std::uint8_t byte);
  void start(std::uint8_t byte);
  void start_utf8_char(std::uint8_t lead, bool after_escape);
  void finish_csi(std::uint8_t final_byte);
  void abandon_utf8_char();
  void emit(console::Key key) { keys_.push_back(key); }

  bool utf8_;
  Open open_ = Open::nothing;
  // The open sequence follows another ESC (ESC ESC [ ..., ESC ESC O x) or the
  // open UTF-8 character follows ESC: whatever completes it, it is one key 0.
  bool after_escape_ = false;
  Params params_ = Params::none;
  bool intermediates_ = false;
  std::array<std::uint8_t, 4> utf8_bytes_{};
  std::uint8_t utf8_read_ = 0;    // bytes of the open character read so far
  std::uint8_t utf8_length_ = 0;  // bytes the lead byte announces
  std::deque<console::Key> keys_;
};

}  // namespace host
