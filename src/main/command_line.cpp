#include "main/command_line.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "charset/shell_quoting.hpp"

namespace command_line {

namespace {

// The options without a short form: their values lie outside the
// characters.
constexpr int split_option = 256;
constexpr int check_option = 257;
constexpr int prose_option = 258;
constexpr int ascii_option = 259;

constexpr std::array<option, 12> long_options = {{
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"title", required_argument, nullptr, 't'},
    {"intro", required_argument, nullptr, 'i'},
    {"style", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"verbose", no_argument, nullptr, 'v'},
    {"split", no_argument, nullptr, split_option},
    {"check", no_argument, nullptr, check_option},
    {"prose", no_argument, nullptr, prose_option},
    {"ascii", no_argument, nullptr, ascii_option},
    {nullptr, 0, nullptr, 0},
}};
// The leading ':' makes a missing value ':' rather than '?', and keeps
// getopt_long from printing messages of its own.
constexpr const char* short_options = ":hVt:i:s:o:v";

const option* option_of(int value) {
  const auto found = std::find_if(long_options.begin(), long_options.end() - 1,
                                  [value](const option& o) { return o.val == value; });
  return found == long_options.end() - 1 ? nullptr : found;
}

std::string long_name(const option& o) { return std::string("--") + o.name; }

// The option as the user wrote it: its long form when the word written
// starts with "--", else its letter.
std::string written_name(const option& o, std::string_view word) {
  if (word.starts_with("--")) return long_name(o);
  return std::string("-") + static_cast<char>(o.val);
}

// A user's word in a message, quoted so that none of its bytes acts on the
// terminal.
std::string quoted(std::string_view word) { return charset::quoted_for_diagnostic(word); }

// A long option that names none of ours, or more than one by its prefix.
std::string unknown_long_option(std::string_view word) {
  const std::string_view written = word.substr(0, word.find('='));
  const std::string_view prefix = written.substr(2);
  std::string matches;
  for (auto o = long_options.begin(); o != long_options.end() - 1; ++o) {
    if (!std::string_view(o->name).starts_with(prefix)) continue;
    if (!matches.empty()) matches += " or ";
    matches += long_name(*o);
  }
  if (matches.find(" or ") != std::string::npos) {
    return "option " + quoted(written) + " is ambiguous: " + matches;
  }
  return "unknown option " + quoted(written);
}

std::optional<std::int16_t> style_menu_answer(std::string_view value) {
  if (value == "book" || value == "1") return 1;
  if (value == "lyrical" || value == "2") return 2;
  return std::nullopt;
}

// An error in the value of an option, or none.
std::optional<std::string> take_value(BookRequest& book, int option_value, std::string_view value) {
  const option& o = *option_of(option_value);
  if (value.size() > value_limit) {
    return "the value of " + long_name(o) + " is longer than " + std::to_string(value_limit) + " bytes";
  }
  switch (option_value) {
    case 't':
      book.title = value;
      break;
    case 'i':
      book.intro_program_name = base::Text(value);
      break;
    case 's': {
      const auto answer = style_menu_answer(value);
      if (!answer) return "unknown style " + quoted(value) + ": book, lyrical, 1 or 2";
      book.style_menu_answer = *answer;
      break;
    }
    case 'o':
      if (value.empty()) return "the value of --output is empty: name a file, or - for standard output";
      book.output_name = value;
      break;
    default:
      break;
  }
  return std::nullopt;
}

Request take_text_file(BookRequest book, int argc, char* argv[]) {
  const int operands = argc - optind;
  if (operands == 0) return UsageError{"no text file named"};
  if (operands > 1) return UsageError{"one text file only: " + quoted(argv[optind + 1]) + " is one too many"};
  const std::string_view name = argv[optind];
  if (name.empty()) return UsageError{"the text file's name is empty"};
  if (name.size() > value_limit) {
    return UsageError{"the text file's name is longer than " + std::to_string(value_limit) + " bytes"};
  }
  book.text_file_name = name;
  return book;
}

// The records to check, each name as a text file's name is taken.
Request take_record_names(int argc, char* argv[]) {
  if (optind == argc) return UsageError{"--check names no record"};
  CheckRequest check;
  for (int at = optind; at < argc; ++at) {
    const std::string_view name = argv[at];
    if (name.empty()) return UsageError{"a record's name is empty"};
    if (name.size() > value_limit) {
      return UsageError{"a record's name is longer than " + std::to_string(value_limit) + " bytes"};
    }
    check.record_names.emplace_back(name);
  }
  return check;
}

}  // namespace

Request parse_command_line(int argc, char* argv[]) {
  if (argc <= 1) return HoldDialogue{};
  optind = 0;  // glibc starts afresh, so that every call reads its own argv
  opterr = 0;
  BookRequest book;
  bool check = false;
  std::optional<std::string> first_book_option;  // --check takes none
  for (;;) {
    const int found = getopt_long(argc, argv, short_options, long_options.data(), nullptr);
    if (found == -1) break;
    const std::string_view word = argv[optind - 1];
    if (const option* o = option_of(found); o != nullptr && found != check_option && !first_book_option) {
      // A value in a word of its own follows the option's word.
      const bool value_apart = optarg != nullptr && optarg == argv[optind - 1];
      first_book_option = written_name(*o, value_apart ? argv[optind - 2] : word);
    }
    switch (found) {
      case 'h':
        return ShowHelp{};
      case 'V':
        return ShowVersion{};
      case 'v':
        book.verbose = true;
        break;
      case split_option:
        book.split = true;
        break;
      case check_option:
        check = true;
        break;
      case prose_option:
        book.prose = true;
        break;
      case ascii_option:
        book.ascii = true;
        break;
      case ':':
        return UsageError{"option " + quoted(written_name(*option_of(optopt), word)) + " needs a value"};
      case '?':
        if (optopt == 0) return UsageError{unknown_long_option(word)};
        // A known option can only fail this way when it was given a value.
        if (const option* o = option_of(optopt)) {
          return UsageError{"option " + quoted(long_name(*o)) + " takes no value"};
        }
        return UsageError{"unknown option " + quoted(std::string("-") + static_cast<char>(optopt))};
      default:
        if (auto error = take_value(book, found, optarg)) return UsageError{std::move(*error)};
        break;
    }
  }
  if (check && first_book_option) return UsageError{"--check takes no other option: " + quoted(*first_book_option)};
  if (check) return take_record_names(argc, argv);
  return take_text_file(std::move(book), argc, argv);
}

}  // namespace command_line
