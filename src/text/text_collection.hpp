#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/text.hpp"
#include "files/file_names.hpp"
#include "files/open_files.hpp"
#include "text/field_reader.hpp"

namespace text {

// Opens the named file or device for reading under the number. Named devices:
// "KYBD:" opens (its first end-of-data test fails with 54), "COM1:" to
// "COM4:" open the serial port, the others fail with 54. A file is never
// created; a refusal is raised with its failure for a file, and 55 for the
// file that the fields are echoed into (standard error with --verbose). A
// character device is read a byte at a time (a terminal named at the console
// in raw mode, one from the command line in its own modes), any other file,
// a pipe, a FIFO and a socket included, in blocks of 128 bytes. From the
// command line, "-" is standard input, and in either form a path to a
// standard handle (/dev/stdin, ...) is that handle, read from where it
// stands.
void open_text_file(files::Files& files, std::string_view name, files::FileNumber number,
                    files::NameOrigin origin = files::NameOrigin::typed);

// True when no data are left (for a disk file, and for any file under the
// prose rule, also when the end mark 1Ah is next). Consumes nothing. 52 when
// the number is not open.
bool text_at_end(files::Files& files, files::FileNumber number, FieldRule rule = FieldRule::fields);

// The next field, by the reading's rule, and from a disk file the fields that start in
// the bytes held after it. 52 when the number is not open.
void read_field(files::Files& files, files::FileNumber number, FieldSink& fields,
                const FieldReading& reading = {});

// Up to `into.size()` of the next bytes as they stand, the end mark a byte
// like any other: those held, or when none is, what one read brings (a
// device's one byte). 0 only when the data have ended. 52 when the number is
// not open.
std::size_t take_bytes(files::Files& files, files::FileNumber number, std::span<std::uint8_t> into);

// Adds the bytes to the end of the text (a field, or the collected text); 15
// past the text limit, and then the text is left as it was.
void append_field(base::Text& text, std::string_view bytes);

// Closes the file and releases its reader; a number that is not open is
// ignored. A refused close is raised.
void close_text_file(files::Files& files, files::FileNumber number);

}  // namespace text
