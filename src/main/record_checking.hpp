#pragma once

#include <string>
#include <string_view>

#include "files/open_files.hpp"
#include "host/signals.hpp"
#include "main/main_sequence.hpp"

namespace main_sequence {

// A file checked: its line for standard output, and whether it is a book
// record.
struct CheckedFile {
  std::string line;
  bool is_record = false;
};

// Opens the named file as the text file is opened from the command line,
// reads it by the record's rules and closes it, each at the text file's call
// site, so that a refusal is raised as the text file's would be; the book
// holds the name as its text file's, for the failure line. The line is
// "NAME: book record: title T, intro I, style S, N bytes of text" (intro
// none without one), or "NAME: not a book record: line K: RULE", the name and
// the texts quoted as diagnostics are.
CheckedFile check_file(files::Files& files, Book& book, std::string_view name);

// Writes the line to standard output; false when standard output refuses it.
bool write_checked_line(const CheckedFile& checked, host::SignalHandling& signals);

}  // namespace main_sequence
