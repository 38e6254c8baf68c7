#pragma once

#include <cstdint>
#include <string_view>

#include "files/file_names.hpp"
#include "files/open_files.hpp"

namespace record {

// The book record file: five lines, each one item and 0Dh 0Ah. A text item is
// 22h, the text's bytes unchanged, 22h; a number item is its decimal digits
// with a minus sign when negative. Every piece is handed to the operating
// system as it is written.

// Opens an existing file of the name for writing, or creates it, and cuts it
// to length 0; or attaches the named device ("KYBD:" fails with 54). From
// the command line, "-" is standard output, and in either form a path to a
// standard handle (/dev/stdout, ...) is that handle: written where it stands
// and never cut, since where it begins was the caller's to choose.
void open_record_file(files::Files& files, std::string_view name, files::FileNumber number,
                      files::NameOrigin origin = files::NameOrigin::typed);

// 52 when the number is not open, 54 when it is open for input; then the
// failures of the output.
void write_text_item(files::Files& files, files::FileNumber number, std::string_view text);
void write_number_item(files::Files& files, files::FileNumber number, std::int16_t value);
void end_record_line(files::Files& files, files::FileNumber number);

// Cuts the file at the current position and closes it; a number that is not
// open is ignored. A refused cut or close is raised once the file is out of
// the list of open files.
void close_record_file(files::Files& files, files::FileNumber number);

}  // namespace record
