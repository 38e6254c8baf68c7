/*
 * Maps each question to the fixed prompt the dialogue shows for it.
 */
#include "main/conversation.hpp"

namespace main_sequence {

std::string_view prompt_of(Question question) {
  switch (question) {
    case Question::title:
      return "Title:";
    case Question::intro_choice:
      return "Intro:";
    case Question::intro_program_name:
      return "Name (with parenthesis):";
    case Question::style_choice:
      return "Style:";
    case Question::text_file_name:
      return "File with Text:";
    case Question::output_name:
      return "Save as:";
  }
  // Reached only by a value outside the enumeration, as every enumerator returns above.
  return {};
}

}  // namespace main_sequence
