#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.hpp"
#include "text/field_echo.hpp"
#include "text/volume_packing.hpp"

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

// Where the main sequence's questions are answered and where its lines and
// fields go: the console in the dialogue; the command line, and nowhere or
// standard error, for a book made without questions.
class Conversation : public text::FieldEcho {
 public:
  ~Conversation() override = default;
  virtual void clear_screen() = 0;
  // A line of the program's own: the banner, a menu, the advice.
  virtual void print_line(std::string_view line) = 0;
  virtual base::Text ask_text(Question question) = 0;
  // The answer as a menu's number, not yet limited; a value that does not
  // fit records failure 6 as the pending failure.
  virtual std::int16_t ask_number(Question question) = 0;
  // A split book's volume has been written under this name. Only a book
  // made without questions is split: the dialogue shows none.
  virtual void show_volume_written(const text::Volume& /*volume*/, std::string_view /*name*/) {}
};

}  // namespace main_sequence
