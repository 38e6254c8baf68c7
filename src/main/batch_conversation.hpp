#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "charset/ascii_text.hpp"
#include "charset/glyphs.hpp"
#include "host/signals.hpp"
#include "main/command_line.hpp"
#include "main/conversation.hpp"

namespace main_sequence {

// A book made without questions: each question is answered with the value of
// its option, its bytes as given (an intro program answers "Intro:" with 2,
// the style its menu number), the program's own lines go nowhere, and with
// --verbose each field goes to standard error on a line of its own: as
// glyphs when standard error is a terminal, as its bytes otherwise; and each
// volume's name on a line after its last field. With an ASCII text the title
// and the intro's name are put in ASCII as they are asked for.
class BatchConversation final : public Conversation {
 public:
  BatchConversation(const command_line::BookRequest& request, host::SignalHandling& signals,
                    charset::AsciiText* ascii = nullptr);
  ~BatchConversation() override;
  BatchConversation(const BatchConversation&) = delete;
  BatchConversation& operator=(const BatchConversation&) = delete;

  void clear_screen() override {}
  void print_line(std::string_view) override {}
  void show_field_bytes(std::string_view bytes) override;
  void end_field_line() override;
  [[nodiscard]] bool shows_fields() const override { return request_.verbose; }
  base::Text ask_text(Question question) override;
  std::int16_t ask_number(Question question) override;
  void show_volume_written(const text::Volume& volume, std::string_view name) override;

  // Writes out the echo held so far; the report of a failure follows it.
  void flush_echo();

 private:
  void echo(std::string_view bytes);

  const command_line::BookRequest& request_;
  host::SignalHandling& signals_;  // the echo to standard error may wait
  charset::AsciiText* ascii_;      // none: the values as given
  std::unique_ptr<charset::GlyphTable> glyphs_;  // only for an echo to a terminal
  std::array<char, 65536> echo_buffer_;       // only the first echo_used_ bytes are ever read
  std::size_t echo_used_ = 0;
  bool field_line_open_ = false;  // a field's bytes are shown, its line not ended
  std::string names_after_line_;  // of the volumes that ended inside that field
};

}  // namespace main_sequence
