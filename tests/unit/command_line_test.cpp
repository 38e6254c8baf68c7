// The command line: the dialogue with no argument, --help and --version, the
// book's answers from the options, and every malformed command line.

#include "main/command_line.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/help_texts.hpp"

namespace {

using command_line::BookRequest;
using command_line::Request;

// Runs the parser over "mkbook" and the words, as main would receive them.
Request parse(std::vector<std::string> words) {
  // `words` is the function's own copy. The program name has to go in before any pointer is taken,
  // because an insert moves the strings and can reallocate the vector, which would leave earlier
  // `data()` pointers dangling.
  words.insert(words.begin(), "mkbook");
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  // The closing null is what `main` gets at `argv[argc]`. The count passed on leaves it out:
  // `parse({})` hands over a count of 1, the program name alone.
  argv.push_back(nullptr);
  return command_line::parse_command_line(static_cast<int>(words.size()), argv.data());
}

// Brackets keep empty words and blanks visible in a failure message: the words `-o`, "" and `s`
// print as `mkbook [-o] [] [s]`.
std::string describe(const std::vector<std::string>& words) {
  std::string all = "mkbook";
  for (const auto& word : words) all += " [" + word + "]";
  return all;
}

TEST(CommandLine, NoArgumentHoldsTheDialogue) {
  EXPECT_TRUE(std::holds_alternative<command_line::HoldDialogue>(parse({})));
}

struct EndingCase {
  std::vector<std::string> words;
  bool help;  // else the version
};

TEST(CommandLine, HelpAndVersionEndTheReadingWhereverTheyStand) {
  // `--vers` is about the shortest form that can mean the version here, since `--ver` also begins
  // `--verbose` and is refused as ambiguous in the error table below. `-vh` shows that a letter
  // inside a cluster ends the reading just as a separate word does.
  const std::vector<EndingCase> cases = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--he"}, true},
      {{"--version"}, false},
      {{"-V"}, false},
      {{"--vers"}, false},
      {{"story.txt", "-o", "out.txt", "--help"}, true},
      {{"-vh"}, true},
      // Whichever comes first wins, and what follows is not read.
      {{"--version", "--help"}, false},
      {{"--help", "--no-such-option"}, true},
      {{"-V", "a.txt", "b.txt"}, false},
  };
  for (const auto& c : cases) {
    const Request request = parse(c.words);
    // A variant holds one alternative at a time, so finding the expected one also rules out a
    // usage error or a book request.
    if (c.help) {
      EXPECT_TRUE(std::holds_alternative<command_line::ShowHelp>(request)) << describe(c.words);
    } else {
      EXPECT_TRUE(std::holds_alternative<command_line::ShowVersion>(request)) << describe(c.words);
    }
  }
}

struct BookCase {
  std::vector<std::string> words;
  BookRequest book;
};

// The expected request starts from the struct's own defaults, so a row of the table states just
// what its options change.
BookRequest book_of(std::string text_file_name) {
  BookRequest book;
  book.text_file_name = std::move(text_file_name);
  return book;
}

// The book comes in by value and the changed copy goes back, so a row can build its expected
// request in one expression. `change` may be any callable that takes a `BookRequest&`.
BookRequest with(BookRequest book, auto change) {
  change(book);
  return book;
}

TEST(CommandLine, OptionsGiveTheBooksAnswersLiterally) {
  // 255 bytes is the longest value or name accepted. The error table uses 256, so the two tests
  // together hold the limit from both sides.
  const std::string long_value(255, 'x');
  // An option that needs a value takes the next word whatever it looks like, hence the title
  // `--style`. Values keep their commas, quotes and trailing blanks. The style is held as the
  // menu's answer: `lyrical` and `2` both give 2, while `book` and `1` give the default. An empty
  // title also equals the default one.
  const std::vector<BookCase> cases = {
      {{"story.txt"}, book_of("story.txt")},
      {{"-"}, book_of("-")},
      {{"-t", "My Book", "story.txt"}, with(book_of("story.txt"), [](auto& b) { b.title = "My Book"; })},
      {{"--title=a, \"b\"  ", "s"}, with(book_of("s"), [](auto& b) { b.title = "a, \"b\"  "; })},
      {{"--title", "", "s"}, book_of("s")},
      {{"--tit=T", "s"}, with(book_of("s"), [](auto& b) { b.title = "T"; })},
      {{"-tT", "s"}, with(book_of("s"), [](auto& b) { b.title = "T"; })},
      {{"-t", "--style", "s"}, with(book_of("s"), [](auto& b) { b.title = "--style"; })},
      {{"-i", "intro()", "s"}, with(book_of("s"), [](auto& b) { b.intro_program_name = "intro()"; })},
      {{"--intro=", "s"}, with(book_of("s"), [](auto& b) { b.intro_program_name = ""; })},
      {{"-s", "book", "s"}, book_of("s")},
      {{"-s", "1", "s"}, book_of("s")},
      {{"-s", "lyrical", "s"}, with(book_of("s"), [](auto& b) { b.style_menu_answer = 2; })},
      {{"--style=2", "s"}, with(book_of("s"), [](auto& b) { b.style_menu_answer = 2; })},
      {{"-o", "out.txt", "s"}, with(book_of("s"), [](auto& b) { b.output_name = "out.txt"; })},
      {{"-o-", "s"}, with(book_of("s"), [](auto& b) { b.output_name = "-"; })},
      {{"-v", "--split", "s"}, with(book_of("s"), [](auto& b) { b.verbose = b.split = true; })},
      {{"--prose", "s"}, with(book_of("s"), [](auto& b) { b.prose = true; })},
      {{"--ascii", "--pro", "s"}, with(book_of("s"), [](auto& b) { b.ascii = b.prose = true; })},
      // Options may follow the text file; the last of a repeated option counts.
      {{"s", "-t", "A", "-t", "B"}, with(book_of("s"), [](auto& b) { b.title = "B"; })},
      // "--" ends the options, so a text file may start with a dash.
      {{"--", "-v"}, book_of("-v")},
      {{"-t", long_value, "s"}, with(book_of("s"), [&](auto& b) { b.title = long_value; })},
      {{long_value}, book_of(long_value)},
  };
  for (const auto& c : cases) {
    const Request request = parse(c.words);
    // The pointer points into `request`, so the result needs a named variable that outlives it. It
    // is null for any other alternative, and the assertion then ends the whole test before the
    // dereferences below.
    const auto* book = std::get_if<BookRequest>(&request);
    ASSERT_NE(book, nullptr) << describe(c.words);
    // Comparing field by field makes a failure show which answer is wrong. A field added to
    // `BookRequest` is checked only once it has its own line here.
    EXPECT_EQ(book->title, c.book.title) << describe(c.words);
    EXPECT_EQ(book->intro_program_name, c.book.intro_program_name) << describe(c.words);
    EXPECT_EQ(book->style_menu_answer, c.book.style_menu_answer) << describe(c.words);
    EXPECT_EQ(book->text_file_name, c.book.text_file_name) << describe(c.words);
    EXPECT_EQ(book->output_name, c.book.output_name) << describe(c.words);
    EXPECT_EQ(book->verbose, c.book.verbose) << describe(c.words);
    EXPECT_EQ(book->split, c.book.split) << describe(c.words);
    EXPECT_EQ(book->prose, c.book.prose) << describe(c.words);
    EXPECT_EQ(book->ascii, c.book.ascii) << describe(c.words);
  }
}

// `message` is the bare text, without the `mkbook: ` in front or the hint after it;
// `usage_error_text` adds those.
struct ErrorCase {
  std::vector<std::string> words;
  std::string message;
};

TEST(CommandLine, AMalformedCommandLineIsOneMessageNamingWhatIsWrong) {
  const std::string too_long(256, 'x');
  // The messages follow a pattern. A prefix that fits one option is reported by its full name
  // (`--ti` as `--title`), but an unknown or ambiguous word stays as typed, less any `=value`. In
  // a cluster only the failing letter is named: `-vx` gives `-x`. Length is judged before meaning,
  // so a 256-byte style is too long rather than unknown.
  const std::vector<ErrorCase> cases = {
      {{"--no-such-option", "s"}, "unknown option '--no-such-option'"},
      {{"--no-such=3", "s"}, "unknown option '--no-such'"},
      {{"-x", "s"}, "unknown option '-x'"},
      {{"-vx", "s"}, "unknown option '-x'"},
      {{"s", "-x"}, "unknown option '-x'"},
      {{"--ver", "s"}, "option '--ver' is ambiguous: --version or --verbose"},
      {{"--s", "s"}, "option '--s' is ambiguous: --style or --split"},
      {{"s", "--title"}, "option '--title' needs a value"},
      {{"s", "--ti"}, "option '--title' needs a value"},
      {{"s", "-t"}, "option '-t' needs a value"},
      {{"s", "-vo"}, "option '-o' needs a value"},
      {{"--help=yes", "s"}, "option '--help' takes no value"},
      {{"--split=2", "s"}, "option '--split' takes no value"},
      {{"--prose=1", "s"}, "option '--prose' takes no value"},
      {{"--verb=1", "s"}, "option '--verbose' takes no value"},
      {{"-o", "", "s"}, "the value of --output is empty: name a file, or - for standard output"},
      {{"--output=", "s"}, "the value of --output is empty: name a file, or - for standard output"},
      {{"-s", "3", "s"}, "unknown style '3': book, lyrical, 1 or 2"},
      {{"-s", "Book", "s"}, "unknown style 'Book': book, lyrical, 1 or 2"},
      {{"-s", "", "s"}, "unknown style '': book, lyrical, 1 or 2"},
      {{"-t", too_long, "s"}, "the value of --title is longer than 255 bytes"},
      {{"-i", too_long, "s"}, "the value of --intro is longer than 255 bytes"},
      {{"-o", too_long, "s"}, "the value of --output is longer than 255 bytes"},
      {{"-s", too_long, "s"}, "the value of --style is longer than 255 bytes"},
      {{too_long}, "the text file's name is longer than 255 bytes"},
      {{""}, "the text file's name is empty"},
      {{"-v"}, "no text file named"},
      {{"--"}, "no text file named"},
      {{"a.txt", "b.txt"}, "one text file only: 'b.txt' is one too many"},
      {{"a.txt", "-t", "T", "b.txt", "c.txt"}, "one text file only: 'b.txt' is one too many"},
      // The first error stops the reading.
      {{"-x", "--help"}, "unknown option '-x'"},
  };
  for (const auto& c : cases) {
    const Request request = parse(c.words);
    const auto* error = std::get_if<command_line::UsageError>(&request);
    ASSERT_NE(error, nullptr) << describe(c.words);
    EXPECT_EQ(error->message, c.message) << describe(c.words);
  }
}

// A row either lists the names expected back or leaves them empty and gives the message.
struct CheckCase {
  std::vector<std::string> words;
  std::vector<std::string> names;  // none: the usage error
  std::string message{};
};

TEST(CommandLine, CheckTakesTheRecordsNamedAndNoOtherOption) {
  const std::string too_long(256, 'x');
  // `--check` counts wherever it stands and may be repeated, so options on both sides of it are
  // refused: `-s1` before it fails just as `--title` after it does. The message names the option
  // without its value, `-s` for `-s1` and `--output` for `--output=o`.
  const std::vector<CheckCase> cases = {
      {{"--check", "a.txt"}, {"a.txt"}},
      {{"--che", "a.txt", "-", "b.txt"}, {"a.txt", "-", "b.txt"}},
      {{"a.txt", "--check", "--check"}, {"a.txt"}},
      {{"--check", "--", "-t"}, {"-t"}},
      {{"--check"}, {}, "--check names no record"},
      {{"--check", "-v", "a.txt"}, {}, "--check takes no other option: '-v'"},
      {{"-s1", "--check", "a.txt"}, {}, "--check takes no other option: '-s'"},
      {{"--check", "a.txt", "--title", "T"}, {}, "--check takes no other option: '--title'"},
      {{"--check", "a.txt", "--output=o"}, {}, "--check takes no other option: '--output'"},
      {{"--check", "a.txt", ""}, {}, "a record's name is empty"},
      {{"--check", too_long}, {}, "a record's name is longer than 255 bytes"},
  };
  for (const auto& c : cases) {
    const Request request = parse(c.words);
    // Empty names can stand for the error case because a check without a record is itself an
    // error, so no accepted request has an empty list.
    if (c.names.empty()) {
      const auto* error = std::get_if<command_line::UsageError>(&request);
      ASSERT_NE(error, nullptr) << describe(c.words);
      EXPECT_EQ(error->message, c.message) << describe(c.words);
      continue;
    }
    const auto* check = std::get_if<command_line::CheckRequest>(&request);
    ASSERT_NE(check, nullptr) << describe(c.words);
    // Vector equality also fixes the order of the names, which must be that of the command line.
    EXPECT_EQ(check->record_names, c.names) << describe(c.words);
  }
  // This case stands outside the table because its result has neither names nor a message.
  EXPECT_TRUE(std::holds_alternative<command_line::ShowHelp>(parse({"--check", "a.txt", "--help"})));
}

TEST(CommandLine, AUsageErrorIsItsLineAndTheHintToHelp) {
  EXPECT_EQ(command_line::usage_error_text("unknown option '-x'"),
            "mkbook: unknown option '-x'\nTry 'mkbook --help'.\n");
}

// The options of the usage text, in their long form ("--title").
std::vector<std::string> long_options_of_the_usage_text() {
  std::istringstream lines{std::string(command_line::usage_text())};
  std::vector<std::string> options;
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find("--");
    const auto first = line.find_first_not_of(' ');
    // The first dash must open the line, so a description that merely mentions an option is passed
    // over. The test for `--` comes before `line[first]`: a line that holds it has a non-blank
    // character, so the index is valid.
    if (!line.starts_with("  ") || start == std::string::npos || line[first] != '-') continue;
    // In a line such as `  -t, --title=TEXT`, `start` is 6 and the `=` is at 13, so 7 characters
    // are taken: `--title`. With nothing after the name the search gives `npos`, and `substr`
    // stops at the end of the line.
    options.push_back(line.substr(start, line.find_first_of("= ", start) - start));
  }
  return options;
}

TEST(CommandLine, TheUsageTextFitsAnEightyColumnTerminal) {
  std::istringstream lines{std::string(command_line::usage_text())};
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

// Every option of the usage text has its paragraph in the manual's OPTIONS.
TEST(CommandLine, TheManualDescribesEveryOptionOfTheUsageText) {
  std::ifstream manual(MKBOOK_SOURCE_DIR "/docs/mkbook.1");
  std::string options_section;
  bool in_options = false;
  for (std::string line; std::getline(manual, line);) {
    // Each section heading decides anew, so the flag goes on at OPTIONS and off at the next
    // heading. If the manual can't be opened the section stays empty and every option below fails.
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    // Only lines with a bold macro are kept, so an option mentioned in running text doesn't count
    // as described.
    if (in_options && line.starts_with(".B")) options_section += line + "\n";
  }
  const auto options = long_options_of_the_usage_text();
  // The count keeps the loop from passing on an empty list, and it has to change when the usage
  // text gains or loses an option.
  EXPECT_EQ(options.size(), 10u);
  for (std::string option : options) {
    // The manual writes "--title" as "\-\-title".
    const std::string in_roff = "\\-\\-" + option.substr(2);
    EXPECT_NE(options_section.find(in_roff), std::string::npos) << option;
  }
}

// Every option line of the usage text names an option that the parser takes,
// in its short and its long form.
TEST(CommandLine, TheUsageTextListsOptionsThatTheParserTakes) {
  std::istringstream lines{std::string(command_line::usage_text())};
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ") || line.find_first_not_of(' ') != line.find('-')) continue;
    std::istringstream words(line);
    std::vector<std::string> forms;
    bool takes_value = false;
    // The forms stand at the front of the line, so the first word without a dash begins the
    // description and ends the loop.
    for (std::string word; words >> word && word.starts_with("-");) {
      if (word.ends_with(",")) word.pop_back();
      if (const auto equals = word.find('='); equals != std::string::npos) {
        // `--title=TEXT` becomes `--title=1`. The value can't be arbitrary, because `--style`
        // takes only `book`, `lyrical`, `1` or `2`.
        word = word.substr(0, equals + 1) + "1";  // a value every option takes
        takes_value = true;
      }
      forms.push_back(word);
    }
    // The usage text shows the value on the long form alone, so the short one gets its value after
    // the loop. This relies on an option with a value listing its short form first.
    if (takes_value) forms.front() += "1";  // the short form: "-t1"
    for (const auto& form : forms) {
      // The text file is there so that `-v` or `--split` doesn't end in "no text file named".
      const Request request = parse({form, "story.txt"});
      EXPECT_FALSE(std::holds_alternative<command_line::UsageError>(request)) << line;
      // Forms are counted, not lines, and a refused form counts too: the total shows that the
      // lines were found, the expectation above that they were taken.
      ++options;
    }
  }
  EXPECT_EQ(options, 17);  // 7 options with both forms, --split, --prose and --ascii with their long ones only
}

}  // namespace
