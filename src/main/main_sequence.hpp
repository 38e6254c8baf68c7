#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "files/file_names.hpp"
#include "files/open_files.hpp"
#include "files/volume_names.hpp"
#include "main/conversation.hpp"
#include "text/field_reader.hpp"

namespace main_sequence {

// Everything the program keeps, from the start to the end of the run. Its
// owner holds it beyond the main sequence, so that the report of a failure
// can name the file involved.
struct Book {
  base::Text title;
  std::int16_t intro_choice = 0;  // 0 no intro, 1 an external intro program
  base::Text intro_program_name;
  std::int16_t style_choice = 0;  // 0 book (dialog box), 1 lyrical (scrolling)
  base::Text text_file_name;
  base::Text collected_text;
  base::Text output_name;
  base::Text record_name;  // the record being written: the output name, or a volume's name
  // A split book's warning of the files left from an earlier book beside it,
  // or empty: written once the book is made.
  std::string earlier_book_warning;
};

// The record's name for an empty "Save as:" answer.
inline constexpr std::string_view default_output_name = "untitled.txt";

// What becomes of a text longer than one collected text holds.
enum class LongText : std::uint8_t {
  refused,             // failure 15
  split_into_volumes,  // volumes, each written as soon as it is complete
};

// Where a book made from the command line differs from the dialogue's.
struct Rules {
  LongText long_text = LongText::refused;
  files::NameOrigin names = files::NameOrigin::typed;
  files::VolumeTarget volumes = files::VolumeTarget::numbered_names;
  text::FieldReading fields;  // the rule, and the form the fields are put in
};

// The program's whole control flow: the banner, the questions, the text
// collection and the book record file, or its volumes. Returns when the text
// file's name is empty and when the record is written; a failure leaves it by
// raise_failure.
void run_main_sequence(files::Files& files, Conversation& conversation, Book& book, const Rules& rules = {});

}  // namespace main_sequence
