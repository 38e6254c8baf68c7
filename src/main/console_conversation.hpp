#pragma once

#include "main/conversation.hpp"

namespace main_sequence {

// The dialogue: every question asked on the console, every line shown there.
class ConsoleConversation final : public Conversation {
 public:
  void clear_screen() override;
  void print_line(std::string_view line) override;
  void show_field_bytes(std::string_view bytes) override;
  void end_field_line() override;
  base::Text ask_text(Question question) override;
  std::int16_t ask_number(Question question) override;
};

}  // namespace main_sequence
