#include "main/main_sequence.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_state.hpp"
#include "console/text_reading.hpp"
#include "files/earlier_volumes.hpp"
#include "files/volume_names.hpp"
#include "main/call_sites.hpp"
#include "main/earlier_book_warning.hpp"
#include "record/record_file.hpp"
#include "record/record_format.hpp"
#include "text/field_sinks.hpp"
#include "text/text_collection.hpp"
#include "text/volume_packing.hpp"

namespace main_sequence {

namespace {

using base::mark_call_site;
using files::record_file_number;
using files::text_file_number;

// The main sequence's calls, each made at its own call site.
void print_line_at_site(Conversation& conversation, base::CallSite site, std::string_view line) {
  mark_call_site(site);
  conversation.print_line(line);
}

// A menu shows its options from 1 and stores them from 0.
std::int16_t limit_menu_answer(std::int16_t answer) {
  if (answer > 2) answer = 2;
  if (answer < 1) answer = 1;
  return static_cast<std::int16_t>(answer - 1);
}

// The question at one site, the pending-failure test of its answer at another.
std::int16_t ask_menu(Conversation& conversation, base::CallSite ask, Question question,
                      base::CallSite test) {
  mark_call_site(ask);
  const std::int16_t answer = conversation.ask_number(question);
  mark_call_site(test);
  base::check_pending_failure();
  return limit_menu_answer(answer);
}

base::Text ask_text_at_site(Conversation& conversation, base::CallSite site, Question question) {
  mark_call_site(site);
  return conversation.ask_text(question);
}

void ask_questions(Conversation& conversation, Book& book) {
  mark_call_site(call_sites::clear_the_screen);
  conversation.clear_screen();
  print_line_at_site(conversation, call_sites::print_banner_name, "Marvu 68k Software Development Kit (SDK)");
  print_line_at_site(conversation, call_sites::print_banner_author, "By: Quillane");
  print_line_at_site(conversation, call_sites::print_banner_blank, "");

  book.title = ask_text_at_site(conversation, call_sites::read_title, Question::title);
  if (console::texts_equal(book.title, "")) book.title = "Untitled";

  print_line_at_site(conversation, call_sites::print_intro_menu_blank, "");
  print_line_at_site(conversation, call_sites::print_intro_menu_none, "1. None");
  print_line_at_site(conversation, call_sites::print_intro_menu_program, "2. External Program");
  book.intro_choice =
      ask_menu(conversation, call_sites::ask_intro_choice, Question::intro_choice, call_sites::check_intro_answer);
  if (book.intro_choice == 1) {
    book.intro_program_name =
        ask_text_at_site(conversation, call_sites::read_intro_program_name, Question::intro_program_name);
  }

  print_line_at_site(conversation, call_sites::print_style_menu_blank, "");
  print_line_at_site(conversation, call_sites::print_style_menu_book, "1. Book (Dialog Box)");
  print_line_at_site(conversation, call_sites::print_style_menu_lyrical, "2. Lyrical (Scrolling)");
  book.style_choice =
      ask_menu(conversation, call_sites::ask_style_choice, Question::style_choice, call_sites::check_style_answer);

  print_line_at_site(conversation, call_sites::print_file_question_blank, "");
  book.text_file_name = ask_text_at_site(conversation, call_sites::read_text_file_name, Question::text_file_name);
}

void open_text(files::Files& files, const Book& book, files::NameOrigin names) {
  mark_call_site(call_sites::open_text_file);
  text::open_text_file(files, book.text_file_name, text_file_number, names);
}

// The end-of-data test of the read loop; true while a field follows.
bool more_fields(files::Files& files, text::FieldRule rule) {
  mark_call_site(call_sites::test_text_end);
  return !text::text_at_end(files, text_file_number, rule);
}

void print_advice(Conversation& conversation) {
  print_line_at_site(conversation, call_sites::print_advice_blank, "");
  print_line_at_site(conversation, call_sites::print_advice_commas,
                     "Make sure, afterward, to check where all commas and");
  print_line_at_site(conversation, call_sites::print_advice_replace,
                     "parenthesis were. They will need to be replaced.");
  print_line_at_site(conversation, call_sites::print_advice_end_blank, "");
}

void ask_output_name(Conversation& conversation, Book& book) {
  book.output_name = ask_text_at_site(conversation, call_sites::read_output_name, Question::output_name);
  if (console::texts_equal(book.output_name, "")) book.output_name = default_output_name;
}

// The read loop: each field is read, shown and appended at its own call
// sites. A field that starts in the bytes held after one is read on at once,
// at the reading's site again: its end test there makes no request.
void read_fields(files::Files& files, text::FieldSink& fields, const text::FieldReading& reading) {
  while (more_fields(files, reading.rule)) {
    mark_call_site(call_sites::read_next_field);
    text::read_field(files, text_file_number, fields, reading);
  }
}

// Where a field is shown, where it goes in, and where the reading goes on.
constexpr text::FieldSites field_sites{call_sites::print_field, call_sites::append_field, call_sites::read_next_field};

void collect_text(files::Files& files, Conversation& conversation, Book& book, const Rules& rules) {
  open_text(files, book, rules.names);
  book.collected_text = " ";
  text::FieldIntoText fields(conversation, field_sites, book.collected_text);
  read_fields(files, fields, rules.fields);
  print_advice(conversation);
}

// One record line: its item, its line end, then the pending-failure test.
template <typename WriteItem>
void write_record_line(files::Files& files, const call_sites::RecordLine& line, WriteItem write_item) {
  mark_call_site(line.item);
  write_item();
  mark_call_site(line.line_end);
  record::end_record_line(files, record_file_number);
  mark_call_site(line.test);
  base::check_pending_failure();
}

void write_text_line(files::Files& files, const call_sites::RecordLine& line, std::string_view item) {
  write_record_line(files, line, [&files, item] { record::write_text_item(files, record_file_number, item); });
}

void write_number_line(files::Files& files, const call_sites::RecordLine& line, std::int16_t item) {
  write_record_line(files, line, [&files, item] { record::write_number_item(files, record_file_number, item); });
}

void open_record(files::Files& files, const Book& book, files::NameOrigin names) {
  mark_call_site(call_sites::create_record_file);
  record::open_record_file(files, book.record_name, record_file_number, names);
}

const call_sites::RecordLine& sites_of(record::LineRole role) {
  switch (role) {
    case record::LineRole::title: return call_sites::title_line;
    case record::LineRole::intro_program_name: return call_sites::intro_program_name_line;
    case record::LineRole::intro_choice: return call_sites::intro_choice_line;
    case record::LineRole::first_no_intro: return call_sites::first_zero_line;
    case record::LineRole::second_no_intro: return call_sites::second_zero_line;
    case record::LineRole::style: return call_sites::style_choice_line;
    case record::LineRole::text: break;
  }
  return call_sites::collected_text_line;
}

// The record's five lines, in the record's order, each at its own sites.
void write_record_lines(files::Files& files, const Book& book, std::string_view title,
                        std::string_view collected_text) {
  const record::Contents contents{
      title, book.intro_choice == 1 ? std::optional<std::string_view>(book.intro_program_name) : std::nullopt,
      book.style_choice, collected_text};
  for (const record::Item& item : record::items_of(contents)) {
    if (item.is_text) {
      write_text_line(files, sites_of(item.role), item.text);
    } else {
      write_number_line(files, sites_of(item.role), item.number);
    }
  }
}

void close_text(files::Files& files) {
  mark_call_site(call_sites::close_text_file);
  text::close_text_file(files, text_file_number);
}

void close_record(files::Files& files) {
  mark_call_site(call_sites::close_record_file);
  record::close_record_file(files, record_file_number);
}

void write_book_record(files::Files& files, Conversation& conversation, Book& book, files::NameOrigin names) {
  ask_output_name(conversation, book);
  book.record_name = book.output_name;
  open_record(files, book, names);
  write_record_lines(files, book, book.title, book.collected_text);
  close_text(files);
  close_record(files);
}

// A volume as a record of its own: the only one under the output name and
// the title; volume k with the title and " k", under the name with "-k", or
// after the volumes before it in the output itself, which stays open from
// the first volume to the end (a FIFO's reader sees one stream).
void write_volume(files::Files& files, Conversation& conversation, Book& book, const Rules& rules,
                  const text::Volume& volume) {
  // The volume may complete in the middle of a read: the reading goes on at
  // its own call site afterwards.
  const base::CallSite reading = base::failure_state().current_position;
  const bool numbered = rules.volumes == files::VolumeTarget::numbered_names;
  base::Text title = book.title;
  book.record_name = book.output_name;
  if (!volume.only) {
    title += ' ';
    title += std::to_string(volume.number);
  }
  if (!volume.only && numbered) {
    book.record_name = files::volume_name(book.output_name, volume.number);
    // Cut to a file name's first 255 bytes, it could be another volume's.
    mark_call_site(call_sites::create_record_file);
    if (book.record_name.size() > files::file_name_limit) base::raise_failure(base::bad_file_name);
  }
  if (numbered || volume.number == 1) open_record(files, book, rules.names);
  write_record_lines(files, book, title, volume.collected_text);
  if (numbered) close_record(files);
  conversation.show_volume_written(volume, book.record_name);
  mark_call_site(reading);
}

// The text streams through into volumes, none of its fields refused for its
// length; the output name is known before the first volume is complete.
void collect_into_volumes(files::Files& files, Conversation& conversation, Book& book, const Rules& rules) {
  open_text(files, book, rules.names);
  ask_output_name(conversation, book);
  unsigned volumes_written = 0;
  text::VolumePacker volumes([&](const text::Volume& volume) {
    write_volume(files, conversation, book, rules, volume);
    volumes_written = volume.number;
  });
  text::FieldIntoVolumes fields(conversation, field_sites, volumes);
  read_fields(files, fields, rules.fields);
  print_advice(conversation);
  volumes.finish();
  // Looked for while the text is open, so that the text is never taken for
  // a file of an earlier book; told only once the book is made.
  if (rules.volumes == files::VolumeTarget::numbered_names) {
    book.earlier_book_warning = earlier_book_warning(
        book.output_name, volumes_written, files::left_from_an_earlier_book(files, book.output_name, volumes_written));
  }
  close_text(files);
  if (rules.volumes != files::VolumeTarget::numbered_names) close_record(files);
}

}  // namespace

// Both ends of the sequence return to the entry, which calls end_program.
void run_main_sequence(files::Files& files, Conversation& conversation, Book& book, const Rules& rules) {
  ask_questions(conversation, book);
  if (console::texts_equal(book.text_file_name, "")) return;
  if (rules.long_text == LongText::split_into_volumes) {
    collect_into_volumes(files, conversation, book, rules);
    return;
  }
  collect_text(files, conversation, book, rules);
  write_book_record(files, conversation, book, rules.names);
}

}  // namespace main_sequence
