/*
 * Every call goes straight to the one console held by reference, so output and questions appear in
 * the order in which the main sequence makes them.
 */
#include "main/console_conversation.hpp"

#include "console/questions.hpp"

namespace main_sequence {

void ConsoleConversation::clear_screen() { console_.clear_screen(); }

void ConsoleConversation::print_line(std::string_view line) { console_.print_line(line); }

void ConsoleConversation::show_field_bytes(std::string_view bytes) { console_.print_text(bytes); }

void ConsoleConversation::end_field_line() { console_.end_line(); }

void ConsoleConversation::show_fields(std::span<const std::string_view> fields) { console_.print_lines(fields); }

base::Text ConsoleConversation::ask_text(Question question) { return console::ask_text(console_, prompt_of(question)); }

// The number comes back unlimited: ask_menu tests for a pending failure and then limits it to 1 or
// 2.
std::int16_t ConsoleConversation::ask_number(Question question) {
  return console::ask_number(console_, prompt_of(question));
}

}  // namespace main_sequence
