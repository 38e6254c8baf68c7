#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/text.hpp"
#include "files/volume_names.hpp"

namespace command_line {

// An option's value, and the text file's name, hold at most what an answer
// line holds.
inline constexpr std::size_t value_limit = 255;

// No argument at all: the questions on the terminal.
struct HoldDialogue {};
struct ShowHelp {};
struct ShowVersion {};

// A malformed command line; the message names what is wrong.
struct UsageError {
  std::string message;
};

// A book without questions: the answers as the options give them, taken
// literally as bytes, in every locale. The defaults are the dialogue's own
// for an empty answer.
struct BookRequest {
  base::Text title;                               // empty: "Untitled"
  std::optional<base::Text> intro_program_name;   // none: no intro
  std::int16_t style_menu_answer = 1;             // 1 book, 2 lyrical, as typed at "Style:"
  base::Text text_file_name;
  base::Text output_name;                         // empty: "untitled.txt"
  bool verbose = false;
  bool split = false;
  bool prose = false;  // a line is a field, the lines joined by a space
  bool ascii = false;  // the title, the intro's name and the text read as UTF-8, written in ASCII
  // Where the volumes go, found once the output name is known.
  files::VolumeTarget volumes = files::VolumeTarget::numbered_names;
};

// --check: says of each file whether it is a book record, and changes nothing.
struct CheckRequest {
  std::vector<base::Text> record_names;
};

using Request = std::variant<HoldDialogue, ShowHelp, ShowVersion, UsageError, BookRequest, CheckRequest>;

// Reads the command line with getopt_long (which may reorder argv's
// pointers). The first of --help, --version or a usage error ends the
// reading; "--" ends the options.
Request parse_command_line(int argc, char* argv[]);

}  // namespace command_line
