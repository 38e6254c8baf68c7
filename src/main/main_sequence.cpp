#include "main/main_sequence.hpp"

#include <cstdint>
#include <string_view>

#include "base/failure_state.hpp"
#include "console/console.hpp"
#include "console/questions.hpp"
#include "files/open_files.hpp"
#include "main/call_sites.hpp"
#include "record/record_file.hpp"
#include "text/text_collection.hpp"

namespace main_sequence {

namespace {

using failure::mark_call_site;
using files::record_file_number;
using files::text_file_number;

// Everything the program keeps, from the start to the end of the run.
struct Book {
  text::Text title;
  std::int16_t intro_choice = 0;  // 0 no intro, 1 an external intro program
  text::Text intro_program_name;
  std::int16_t style_choice = 0;  // 0 book (dialog box), 1 lyrical (scrolling)
  text::Text text_file_name;
  text::Text collected_text;
  text::Text output_name;
};

// The main sequence's calls, each made at its own call site.
void print_line_at_site(failure::CallSite site, std::string_view line) {
  mark_call_site(site);
  console::print_line(line);
}

// A menu shows its options from 1 and stores them from 0.
std::int16_t limit_menu_answer(std::int16_t answer) {
  if (answer > 2) answer = 2;
  if (answer < 1) answer = 1;
  return static_cast<std::int16_t>(answer - 1);
}

// The question at one site, the pending-failure test of its answer at another.
std::int16_t ask_menu(failure::CallSite ask, std::string_view prompt, failure::CallSite test) {
  mark_call_site(ask);
  const std::int16_t answer = console::ask_number(prompt);
  mark_call_site(test);
  failure::check_pending_failure();
  return limit_menu_answer(answer);
}

text::Text ask_text_at_site(failure::CallSite site, std::string_view prompt) {
  mark_call_site(site);
  return console::ask_text(prompt);
}

void ask_questions(Book& book) {
  mark_call_site(call_sites::clear_the_screen);
  console::clear_screen();
  print_line_at_site(call_sites::print_banner_name, "Marvu 68k Software Development Kit (SDK)");
  print_line_at_site(call_sites::print_banner_author, "By: Quillane");
  print_line_at_site(call_sites::print_banner_blank, "");

  book.title = ask_text_at_site(call_sites::read_title, "Title:");
  if (console::texts_equal(book.title, "")) book.title = "Untitled";

  print_line_at_site(call_sites::print_intro_menu_blank, "");
  print_line_at_site(call_sites::print_intro_menu_none, "1. None");
  print_line_at_site(call_sites::print_intro_menu_program, "2. External Program");
  book.intro_choice = ask_menu(call_sites::ask_intro_choice, "Intro:", call_sites::check_intro_answer);
  if (book.intro_choice == 1) {
    book.intro_program_name =
        ask_text_at_site(call_sites::read_intro_program_name, "Name (with parenthesis):");
  }

  print_line_at_site(call_sites::print_style_menu_blank, "");
  print_line_at_site(call_sites::print_style_menu_book, "1. Book (Dialog Box)");
  print_line_at_site(call_sites::print_style_menu_lyrical, "2. Lyrical (Scrolling)");
  book.style_choice = ask_menu(call_sites::ask_style_choice, "Style:", call_sites::check_style_answer);

  print_line_at_site(call_sites::print_file_question_blank, "");
  book.text_file_name = ask_text_at_site(call_sites::read_text_file_name, "File with Text:");
}

void collect_text(Book& book) {
  mark_call_site(call_sites::open_text_file);
  text::open_text_file(book.text_file_name, text_file_number);
  book.collected_text = " ";
  for (;;) {
    mark_call_site(call_sites::test_text_end);
    if (text::text_at_end(text_file_number)) break;
    mark_call_site(call_sites::read_next_field);
    const text::Text field = text::read_field(text_file_number);
    print_line_at_site(call_sites::print_field, field);
    mark_call_site(call_sites::append_field);
    book.collected_text = text::append_field(std::move(book.collected_text), field);
  }
  print_line_at_site(call_sites::print_advice_blank, "");
  print_line_at_site(call_sites::print_advice_commas, "Make sure, afterward, to check where all commas and");
  print_line_at_site(call_sites::print_advice_replace, "parenthesis were. They will need to be replaced.");
  print_line_at_site(call_sites::print_advice_end_blank, "");
}

// One record line: its item, its line end, then the pending-failure test.
template <typename WriteItem>
void write_record_line(const call_sites::RecordLine& line, WriteItem write_item) {
  mark_call_site(line.item);
  write_item();
  mark_call_site(line.line_end);
  record::end_record_line(record_file_number);
  mark_call_site(line.test);
  failure::check_pending_failure();
}

void write_text_line(const call_sites::RecordLine& line, std::string_view item) {
  write_record_line(line, [item] { record::write_text_item(record_file_number, item); });
}

void write_number_line(const call_sites::RecordLine& line, std::int16_t item) {
  write_record_line(line, [item] { record::write_number_item(record_file_number, item); });
}

void write_book_record(Book& book) {
  book.output_name = ask_text_at_site(call_sites::read_output_name, "Save as:");
  if (console::texts_equal(book.output_name, "")) book.output_name = "untitled.txt";
  mark_call_site(call_sites::create_record_file);
  record::open_record_file(book.output_name, record_file_number);

  write_text_line(call_sites::title_line, book.title);
  // With an intro program its name and a 1, without one two zeros: five
  // lines either way.
  if (book.intro_choice == 1) {
    write_text_line(call_sites::intro_program_name_line, book.intro_program_name);
    write_number_line(call_sites::intro_choice_line, book.intro_choice);
  }
  if (book.intro_choice == 0) {
    write_number_line(call_sites::first_zero_line, book.intro_choice);
    write_number_line(call_sites::second_zero_line, book.intro_choice);
  }
  write_number_line(call_sites::style_choice_line, book.style_choice);
  write_text_line(call_sites::collected_text_line, book.collected_text);

  mark_call_site(call_sites::close_text_file);
  text::close_text_file(text_file_number);
  mark_call_site(call_sites::close_record_file);
  record::close_record_file(record_file_number);
}

}  // namespace

// Both ends of the sequence return to run_program, which calls end_program.
void run_main_sequence() {
  Book book;
  ask_questions(book);
  if (console::texts_equal(book.text_file_name, "")) return;
  collect_text(book);
  write_book_record(book);
}

}  // namespace main_sequence
