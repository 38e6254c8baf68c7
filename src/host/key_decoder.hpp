#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "base/keyboard.hpp"

namespace host {

// Turns the bytes a terminal sends into the keys of line entry:
//   CR -> Enter, and LF too where LF is Enter (a terminal drawn line by
//   line, often an editor's shell buffer); DEL and BS -> Backspace; the
//   unmodified Left arrow (ESC [ D, ESC [ 1 D, ESC O D) -> Backspace; a lone
//   ESC -> Esc once the Esc delay has passed; a keypad key in application
//   mode (ESC O and j to y, X, M) -> its character, ESC O M being Enter;
//   what a terminal sends unasked for input modes an earlier program left on,
//   or answers to requests an entry's strings hold, -> nothing: the
//   bracketed-paste markers (ESC [ 200 ~, ESC [ 201 ~), so that what a paste
//   holds is typed as keys, mouse reports (ESC [ M and three bytes or three
//   UTF-8 characters, ESC [ < params M or m, ESC [ b;x;y M), focus reports
//   (ESC [ I, ESC [ O) and device attributes (ESC [ ? params c,
//   ESC [ > params c); every other escape sequence (ESC [ params final,
//   ESC O params x, ESC [ [ x, ESC x, ESC ESC ..., a sequence cut short) ->
//   one key with no character code; on a UTF-8 terminal a UTF-8 character ->
//   the code page 437 byte whose glyph it is (0 when it has none), a byte
//   that is not valid UTF-8 -> that byte; every other byte -> its own code.
// Bytes may arrive one at a time, split anywhere.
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
    ss3,            // ESC O ...
    linux_fkey,     // ESC [ [
    mouse_report,   // ESC [ M and some of the report's coordinates
    utf8_char,      // a UTF-8 lead byte and some of its continuation bytes
  };
  bool continue_open(std::uint8_t byte);
  bool continue_mouse_report(std::uint8_t byte);
  void end_mouse_report();
  void start(std::uint8_t byte);
  void start_sequence(Open open, bool after_escape);
  void start_utf8_char(std::uint8_t lead, bool after_escape);
  void note_parameter(std::uint8_t byte);
  // Whether the parameter bytes read so far are exactly `text`.
  [[nodiscard]] bool params_are(std::string_view text) const;
  void finish_csi(std::uint8_t final_byte);
  // Whether the finished ESC [ sequence is one the terminal sends unasked.
  [[nodiscard]] bool sent_unasked(std::uint8_t final_byte) const;
  void finish_ss3(std::uint8_t final_byte);
  void abandon_utf8_char();
  void emit(console::Key key) { keys_.push_back(key); }
  // Whether the byte begins a UTF-8 character on this terminal.
  bool begins_utf8_char(std::uint8_t byte);

  std::optional<bool> utf8_;
  bool (*ask_utf8_)() = nullptr;
  bool lf_is_enter_ = false;
  Open open_ = Open::nothing;
  // The open sequence follows another ESC (ESC ESC [ ..., ESC ESC O x) or the
  // open UTF-8 character follows ESC: whatever completes it, it is one key 0.
  bool after_escape_ = false;
  // The first parameter bytes of the open sequence and how many there are in
  // all: enough to tell the few sequences that matter, whatever their length.
  std::array<std::uint8_t, 3> params_{};
  std::size_t params_length_ = 0;
  std::size_t separators_ = 0;  // the ';' among them
  bool intermediates_ = false;
  // The mouse report's coordinates not begun yet, and whether the last one
  // read is a UTF-8 lead byte that may have a second byte to come.
  std::uint8_t mouse_coordinates_left_ = 0;
  bool mouse_lead_ = false;
  std::array<std::uint8_t, 4> utf8_bytes_{};
  std::uint8_t utf8_read_ = 0;    // bytes of the open character read so far
  std::uint8_t utf8_length_ = 0;  // bytes the lead byte announces
  std::deque<console::Key> keys_;
};

}  // namespace host
