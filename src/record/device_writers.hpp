#pragma once

#include <memory>
#include <string_view>

#include "base/failure_numbers.hpp"
#include "files/file_names.hpp"
#include "files/open_files.hpp"
#include "files/serial_options.hpp"
#include "host/os_calls.hpp"
#include "host/serial_port.hpp"

namespace record {

// Where the record's pieces go. A piece is one write request of the writer:
// 22h, a whole text, 22h, a number's digits. Each one is handed on at once;
// nothing is buffered. Writing raises the failure of a refusal.
class RecordOutput {
 public:
  virtual ~RecordOutput() = default;
  virtual void write_piece(std::string_view piece) = 0;
  virtual void end_line() = 0;
  // Releases the output; raises the last refused request.
  virtual void close() = 0;
};

// A file, a device, a pipe, a FIFO or a socket reached through the file
// system: one write per piece; a line end is the piece 0Dh 0Ah. On a disk
// (a file that can be sought) no room left is a full disk (61), elsewhere a
// device fault (57). Nothing is cut here: a file opened by its name was cut
// when it was opened, and ends where the writing stops.
std::unique_ptr<RecordOutput> file_output(files::Gateway& gateway, host::Handle handle, bool disk);

// The program's own terminal: drawn on the console as "SCRN:" draws, or,
// without one (a book made from the command line), written to the handle as
// each byte's glyph with each line end a line end.
std::unique_ptr<RecordOutput> terminal_output(files::Files& files, host::Handle handle);

// The named devices that open for writing: "NULL:" discards; "SCRN:" draws on
// the console (54 without one, for a book made without questions); "CONS:" is
// standard output, and so that no byte of a text acts on a terminal there, it
// is drawn on the console when that is the program's own terminal, and
// without questions as glyphs on any terminal (in the dialogue another
// terminal gets the bytes); "LPT1:" to "LPT3:" are printers with an 80-column
// line, opened at the first piece.
std::unique_ptr<RecordOutput> device_output(files::Files& files, files::Kind kind, files::NameOrigin origin);

// An open serial port; a line end sends 0Dh, and 0Ah after it with LF.
std::unique_ptr<RecordOutput> serial_output(files::Gateway& gateway, host::SerialPort port,
                                            const files::SerialOptions& options);

}  // namespace record
