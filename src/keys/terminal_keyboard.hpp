#pragma once

#include <chrono>
#include <optional>

#include "base/keyboard.hpp"
#include "charset/glyphs.hpp"
#include "keys/key_decoder.hpp"
#include "terminal/cursor_reports.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_renderer.hpp"
#include "terminal/terminfo.hpp"

namespace keys {

// Keys from the terminal, in the character set of the run's locale. Output is
// flushed before every wait; a lone Esc waits 50 ms for a following byte. A
// terminal that hangs up ends the program as SIGHUP does. On a terminal drawn
// line by line (its capabilities place no cursor), often an editor's shell
// buffer that sends LF for Enter, LF is Enter as CR is.
class TerminalKeyboard final : public base::Keyboard, public terminal::CursorReports {
 public:
  TerminalKeyboard(terminal::Terminal& terminal, terminal::TerminalRenderer& renderer,
                   const terminal::TerminalCapabilities& capabilities)
      : terminal_(terminal),
        renderer_(renderer),
        decoder_(&charset::locale_uses_utf8,
                 capabilities.addresses_cursor() ? KeyDecoder::LineFeed::character : KeyDecoder::LineFeed::enter) {}

  base::Key next_key() override;
  std::optional<int> reported_column(std::chrono::milliseconds wait) override;

 private:
  // Waits for bytes and feeds them to the decoder; expires an open sequence
  // after the Esc delay.
  void take_input();
  // Waits up to `timeout_ms` (-1: for ever) for bytes and feeds them to the
  // decoder; false when none came in time.
  bool read_input(int timeout_ms);

  terminal::Terminal& terminal_;
  terminal::TerminalRenderer& renderer_;
  KeyDecoder decoder_;
};

}  // namespace keys
