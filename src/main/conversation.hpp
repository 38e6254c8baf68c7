#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/text.hpp"

namespace main_sequence {

// The main sequence's questions.
enum class Question : std::uint8_t {
  title,
  intro_choice,
  intro_program_name,
  style_choice,
  text_file_name,
  output_name,
};

// The prompt that the dialogue shows for the question ("Title:").
std::string_view prompt_of(Question question);

// Where the main sequence's questions are answered and where its lines go:
// the console in the dialogue; the command line, and nowhere or standard
// error, for a book made without questions.
class Conversation {
 public:
  virtual ~Conversation() = default;
  virtual void clear_screen() = 0;
  // A line of the program's own: the banner, a menu, the advice.
  virtual void print_line(std::string_view line) = 0;
  // The echo of a field as it is collected: its bytes, in one piece or in
  // several, then the end of its line.
  virtual void show_field_bytes(std::string_view bytes) = 0;
  virtual void end_field_line() = 0;
  // Whole fields' echo: for each, its bytes, then the end of its line.
  virtual void show_fields(std::span<const std::string_view> fields) {
    for (const std::string_view field : fields) {
      if (!field.empty()) show_field_bytes(field);
      end_field_line();
    }
  }
  // False when the fields are shown nowhere.
  [[nodiscard]] virtual bool shows_fields() const { return true; }
  virtual base::Text ask_text(Question question) = 0;
  // The answer as a menu's number, not yet limited; a value that does not
  // fit records failure 6 as the pending failure.
  virtual std::int16_t ask_number(Question question) = 0;
};

}  // namespace main_sequence
