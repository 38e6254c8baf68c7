#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "base/keyboard.hpp"

namespace keys {

// Turns the bytes a terminal sends into the keys of line entry. Bytes may
// arrive one at a time, split anywhere. The decoder is this table: in each
// state, the byte read, the key given (- for none) and the next state.
// "Again": the byte broke what was open and is read afresh in idle. "Alt":
// the sequence or character follows another ESC, and whatever ends it gives
// the one key 0 in place of the key shown. "Delay": the Esc delay passed
// with no byte (expire()).
//
//   state          byte                                key                  next
//   idle           ESC                                 -                    escape
//                  CR, and LF where LF is Enter        Enter                idle
//                  DEL, BS                             Backspace            idle
//                  C2h-F4h on a UTF-8 terminal         -                    utf8
//                  any other                           its own code         idle
//   escape         [ or O                              -                    csi or ss3
//                  ESC                                 -                    escape_escape
//                  C2h-F4h on a UTF-8 terminal         -                    utf8, Alt
//                  any other                           0                    idle
//                  delay                               Esc                  idle
//   escape_escape  [ or O                              -                    csi or ss3, Alt
//                  any other                           0, again             idle
//   csi            [ straight after ESC [              -                    linux_fkey
//                  30h-3Fh, a parameter                -                    csi
//                  20h-2Fh, an intermediate            -                    csi
//                  M straight after ESC [              -                    mouse
//                  40h-7Eh, a final                    see the finals       idle
//                  any other                           0, again             idle
//   ss3            30h-3Fh, a parameter                -                    ss3
//                  20h-7Eh, a final                    see the finals       idle
//                  any other                           0, again             idle
//   linux_fkey     20h-7Eh                             0                    idle
//                  any other                           0, again             idle
//   mouse          C2h-DFh, a coordinate's lead        -                    mouse_lead
//                  any other, the third coordinate     -                    idle
//                  any other, a coordinate             -                    mouse
//   mouse_lead     80h-BFh after the third lead        -                    idle
//                  80h-BFh                             -                    mouse
//                  any other after the third lead      -, again             idle
//                  any other                           as in mouse
//                  delay after the third lead          -                    idle
//   utf8           the character's last byte           its CP437 byte       idle
//                  a byte that continues it            -                    utf8
//                  any other                           its bytes, again     idle
//                  delay                               its bytes            idle
//   any other      delay                               0                    idle
//
// The finals, with no intermediate byte before them:
//   ESC [ D, ESC [ 1 D                       Backspace (the Left arrow)
//   ESC [ 200 ~, ESC [ 201 ~                 - (bracketed-paste markers: the paste is typed)
//   ESC [ < ... M or m, ESC [ 0-9 ... M      - (mouse reports, the second with two ';')
//   ESC [ I, ESC [ O                         - (focus reports)
//   ESC [ ? ... c, ESC [ > ... c             - (device attributes; ESC [ ? ... c noted)
//   ESC [ row ; column R, one awaited        - (the cursor position report: its column is kept)
//   ESC O D, M, X                            Backspace, Enter, '=' (no parameter)
//   ESC O j to y                             the keypad's * + , - . / 0 to 9 (no parameter)
//   any other                                0
// A mouse report's coordinates (button, column, row) are each one byte, or
// with mode 1005 a lead C2h-DFh and its second byte. A UTF-8 character's
// bytes continue it in 80h-BFh, its second byte narrower after E0h, EDh,
// F0h and F4h (no overlong form, surrogate or code point above U+10FFFF);
// one CP437 lacks gives 0, and one cut short gives its bytes read so far,
// each its own code. What the finals drop, no key sends: input modes an
// earlier program left on, or requests in the entry's strings, make the
// terminal send them.
class KeyDecoder {
 public:
  // What LF (Ctrl+J) is: a character of the answer, or Enter.
  enum class LineFeed : std::uint8_t { character, enter };

  explicit KeyDecoder(bool utf8_terminal, LineFeed line_feed = LineFeed::character)
      : utf8_(utf8_terminal), lf_is_enter_(line_feed == LineFeed::enter) {}
  // The terminal's character set asked for the first time a byte that may
  // begin a UTF-8 character arrives (loading it is left until then).
  explicit KeyDecoder(bool (*utf8_terminal)(), LineFeed line_feed = LineFeed::character)
      : ask_utf8_(utf8_terminal), lf_is_enter_(line_feed == LineFeed::enter) {}

  void push(std::uint8_t byte);
  // The Esc delay passed with no further byte: what is open is complete.
  void expire();
  // True while in any state but idle, so the reader should wait at most the
  // Esc delay for the next byte.
  [[nodiscard]] bool waiting() const { return state_ != State::idle; }
  // The oldest decoded key, if any.
  std::optional<base::Key> next_key();
  // A cursor position request went out: its answer, whenever it comes, is
  // no key but the column it reports (ESC [ 1 ; 2 R is otherwise Shift+F3).
  void await_cursor_report() { awaiting_report_ = true; }
  // The column of the report that came, once.
  std::optional<int> take_reported_column() { return std::exchange(reported_column_, std::nullopt); }
  // True once after a device-attributes answer (ESC [ ? ... c) came: a string
  // the program sent was taken for a request.
  bool take_device_attributes_answer() { return std::exchange(attributes_answered_, false); }

 private:
  enum class State : std::uint8_t {
    idle,           // nothing open
    escape,         // ESC
    escape_escape,  // ESC ESC
    csi,            // ESC [ and its parameters and intermediates so far
    ss3,            // ESC O and its parameters so far
    linux_fkey,     // ESC [ [
    mouse,          // ESC [ M and the coordinates before the next
    mouse_lead,     // ESC [ M and a coordinate's lead byte
    utf8,           // a UTF-8 lead byte and some of its continuation bytes
  };

  // One group of the table's rows for each state. Those that return bool
  // return false when the byte is to be read again.
  bool take(std::uint8_t byte);
  void take_idle(std::uint8_t byte);
  bool take_escape(std::uint8_t byte);
  bool take_escape_escape(std::uint8_t byte);
  bool take_csi(std::uint8_t byte);
  bool take_ss3(std::uint8_t byte);
  bool take_linux_fkey(std::uint8_t byte);
  void take_mouse(std::uint8_t byte);
  bool take_mouse_lead(std::uint8_t byte);
  bool take_utf8(std::uint8_t byte);

  void open_sequence(std::uint8_t introducer, bool alt);
  void open_utf8_char(std::uint8_t lead, bool alt);
  void note_parameter(std::uint8_t byte);
  void finish_csi(std::uint8_t final_byte);
  // Whether the parameter bytes read so far are exactly `text`.
  [[nodiscard]] bool params_are(std::string_view text) const;
  [[nodiscard]] bool is_left_arrow(std::uint8_t final_byte) const;
  [[nodiscard]] bool sent_unasked(std::uint8_t final_byte) const;
  [[nodiscard]] base::Key ss3_key(std::uint8_t final_byte) const;
  [[nodiscard]] base::Key utf8_key() const;
  void end_mouse_report();
  void abandon_utf8_char();
  // Gives the key that completes what was open.
  void close(base::Key key);
  // Gives 0 for what the byte broke off; the byte is read again.
  bool break_off();
  void emit(base::Key key) { keys_.push_back(key); }
  // Whether the byte begins a UTF-8 character on this terminal.
  bool begins_utf8_char(std::uint8_t byte);

  std::optional<bool> utf8_;
  bool (*ask_utf8_)() = nullptr;
  bool lf_is_enter_ = false;
  State state_ = State::idle;
  bool alt_ = false;
  // The first parameter bytes of the open sequence and how many there are in
  // all: enough to tell the few finals that matter, whatever their length.
  std::array<std::uint8_t, 3> params_{};
  std::size_t params_length_ = 0;
  std::size_t separators_ = 0;  // the ';' among them
  int last_number_ = 0;         // the digits after the last ';' (or from the start)
  bool only_numbers_ = true;    // no parameter byte but digits and ';'
  bool awaiting_report_ = false;
  std::optional<int> reported_column_;
  bool attributes_answered_ = false;
  bool intermediates_ = false;
  std::uint8_t mouse_coordinates_left_ = 0;  // not begun yet
  std::array<std::uint8_t, 4> utf8_bytes_{};
  std::uint8_t utf8_read_ = 0;    // bytes of the open character read so far
  std::uint8_t utf8_length_ = 0;  // bytes the lead byte announces
  std::deque<base::Key> keys_;
};

}  // namespace keys
