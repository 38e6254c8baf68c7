#pragma once

#include "console/console.hpp"
#include "main/conversation.hpp"

namespace main_sequence {

// The dialogue: every question asked on the console, every line shown there.
class ConsoleConversation final : public Conversation {
 public:
  explicit ConsoleConversation(console::Console& console) : console_(console) {}

  void clear_screen() override;
  void print_line(std::string_view line) override;
  void show_field_bytes(std::string_view bytes) override;
  void end_field_line() override;
  void show_fields(std::span<const std::string_view> fields) override;
  base::Text ask_text(Question question) override;
  std::int16_t ask_number(Question question) override;

 private:
  console::Console& console_;
};

}  // namespace main_sequence
