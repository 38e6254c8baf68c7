#pragma once

#include "base/keyboard.hpp"
#include "host/glyphs.hpp"
#include "host/key_decoder.hpp"
#include "host/terminal.hpp"
#include "host/terminal_renderer.hpp"
#include "host/terminfo.hpp"

namespace host {

// Keys from the terminal, in the character set of the run's locale. Output is
// flushed before every wait; a lone Esc waits 50 ms for a following byte. A
// terminal that hangs up ends the program as SIGHUP does. On a terminal drawn
// line by line LF is Enter as CR is. The terminal's entry is loaded before
// (the renderer is built on it).
class TerminalKeyboard final : public console::Keyboard {
 public:
  TerminalKeyboard(Terminal& terminal, TerminalRenderer& renderer)
      : terminal_(terminal),
        renderer_(renderer),
        decoder_(&locale_uses_utf8,
                 terminal_draws_lines() ? KeyDecoder::LineFeed::enter : KeyDecoder::LineFeed::character) {}

  console::Key next_key() override;

 private:
  // Waits for bytes and feeds them to the decoder; expires an open sequence
  // after the Esc delay.
  void take_input();

  Terminal& terminal_;
  TerminalRenderer& renderer_;
  KeyDecoder decoder_;
};

}  // namespace host
