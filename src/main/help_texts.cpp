/*
 * Holds the fixed texts for help and version and frames the message of a usage error. The caller
 * writes them out and chooses the exit status.
 */
#include "main/help_texts.hpp"

namespace command_line {

std::string_view usage_text() {
  // The adjacent literals form one string with static storage, so the returned view stays valid
  // after the call. The letters, long names and defaults are typed by hand: a change to the option
  // tables or to the defaults of a book request must be repeated here.
  return "Usage: mkbook\n"
         "  or:  mkbook [OPTION]... TEXTFILE\n"
         "  or:  mkbook --check RECORD...\n"
         "Make a book record file for a 68k calculator's book reader from a text file.\n"
         "\n"
         "With no argument, mkbook asks its questions on the terminal. With a TEXTFILE\n"
         "it makes the same book without questions and needs no terminal; a TEXTFILE\n"
         "of - is standard input. --check says whether each RECORD is a book record.\n"
         "\n"
         "  -t, --title=TITLE  the book's title; default: Untitled\n"
         "  -i, --intro=NAME   an external intro program, such as intro(); default: none\n"
         "  -s, --style=STYLE  book or lyrical, also 1 or 2; default: book\n"
         "  -o, --output=FILE  the record file (- standard output); default: untitled.txt\n"
         "      --split        a text too long for one record becomes volumes FILE-1, ...\n"
         "                     (a warning names files left there from an earlier book)\n"
         "      --prose        a line is a field, lines joined by one space, commas kept\n"
         "      --ascii        text, title and intro read as UTF-8 and written in ASCII\n"
         "  -v, --verbose      show each field on standard error\n"
         "  -h, --help         show this help and end\n"
         "  -V, --version      show the version and end\n"
         "\n"
         "Example: mkbook --prose --ascii --split -t Novel -o novel.txt novel-utf8.txt\n"
         "\n"
         "The manual: man mkbook\n";
}

// As GNU tools print it: the version, then the copyright and the licence.
std::string_view version_text() {
  // MKBOOK_VERSION has to expand to a string literal, since it is joined to its neighbours at
  // compile time.
  return "mkbook " MKBOOK_VERSION "\n"
         "Copyright (c) 2026 the mkbook maintainers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string usage_error_text(std::string_view message) {
  // The message is copied unchanged, so words from the user must already be quoted by the caller,
  // and it needs no line end: "no text file named" becomes "mkbook: no text file named", followed
  // by the hint.
  return "mkbook: " + std::string(message) + "\nTry 'mkbook --help'.\n";
}

}  // namespace command_line
