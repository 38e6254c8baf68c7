#include "main/batch_conversation.hpp"

#include <cstring>

#include "charset/shell_quoting.hpp"
#include "host/os_calls.hpp"

namespace main_sequence {

BatchConversation::BatchConversation(const command_line::BookRequest& request, host::SignalHandling& signals,
                                     charset::AsciiText* ascii)
    : request_(request), signals_(signals), ascii_(ascii) {
  if (request.verbose && host::is_terminal(host::standard_error)) glyphs_ = std::make_unique<charset::GlyphTable>();
}

BatchConversation::~BatchConversation() { flush_echo(); }

void BatchConversation::show_field_bytes(std::string_view bytes) {
  if (!request_.verbose) return;
  field_line_open_ = true;
  if (!glyphs_) {
    echo(bytes);
    return;
  }
  for (const char byte : bytes) echo(glyphs_->glyph(static_cast<std::uint8_t>(byte)));
}

// Each field is out as soon as it is read, even when the reading then waits.
void BatchConversation::end_field_line() {
  if (!request_.verbose) return;
  echo("\n");
  flush_echo();
  field_line_open_ = false;
  if (names_after_line_.empty()) return;
  host::write_bytes(host::standard_error, names_after_line_.data(), names_after_line_.size(), &signals_);
  std::string().swap(names_after_line_);
}

// A volume cut inside a field ends with that field: its name waits for the
// field's line to end.
void BatchConversation::show_volume_written(const text::Volume& volume, std::string_view name) {
  if (!request_.verbose) return;
  std::string line = volume.only ? "mkbook: one record: " : "mkbook: volume " + std::to_string(volume.number) + ": ";
  line += charset::quoted_for_diagnostic(name);
  line += '\n';
  if (field_line_open_) {
    names_after_line_ += line;
    return;
  }
  echo(line);
  flush_echo();
}

base::Text BatchConversation::ask_text(Question question) {
  const auto as_written = [this](std::string_view value) {
    return ascii_ != nullptr ? ascii_->whole(value) : base::Text(value);
  };
  switch (question) {
    case Question::title:
      return as_written(request_.title);
    case Question::intro_program_name:
      return as_written(request_.intro_program_name.value_or(base::Text()));
    case Question::text_file_name:
      return request_.text_file_name;
    case Question::output_name:
      return request_.output_name;
    case Question::intro_choice:
    case Question::style_choice:
      break;
  }
  return {};
}

std::int16_t BatchConversation::ask_number(Question question) {
  if (question == Question::intro_choice) return request_.intro_program_name ? 2 : 1;
  return request_.style_menu_answer;
}

void BatchConversation::echo(std::string_view bytes) {
  // A piece is at most a field's limit, a glyph a few bytes: it fits once the
  // buffer is written out.
  if (echo_used_ + bytes.size() > echo_buffer_.size()) flush_echo();
  std::memcpy(echo_buffer_.data() + echo_used_, bytes.data(), bytes.size());
  echo_used_ += bytes.size();
}

void BatchConversation::flush_echo() {
  // A standard error that takes nothing loses the echo, not the book.
  host::write_bytes(host::standard_error, echo_buffer_.data(), echo_used_, &signals_);
  echo_used_ = 0;
}

}  // namespace main_sequence
