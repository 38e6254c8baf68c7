// The command-line form in the test's process: the words parsed as main
// parses them, then the book made by the same main sequence, with standard
// output and standard error sent to files. A wrong default or a wrong
// conversion of a name or a value shows here.

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ctype_locale.hpp"
#include "file_fixtures.hpp"
#include "main/command_line.hpp"
#include "main/program.hpp"
#include "test_locales.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

using Opening = fixtures::StandardOutputToFile::Opening;

// Standard output goes to the file named, emptied or opened to append. The
// run's request `refused` (from 1; 0: none) is refused with EIO.
Outcome make_book(std::vector<std::string> words, const std::string& out_path = "stdout.bytes",
                  Opening opening = Opening::emptied, unsigned refused = 0) {
  words.insert(words.begin(), "mkbook");
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto request = command_line::parse_command_line(static_cast<int>(words.size()), argv.data());
  const auto* book = std::get_if<command_line::BookRequest>(&request);
  if (book == nullptr) {
    ADD_FAILURE() << "not a book request";
    return {};
  }
  Outcome outcome;
  {
    const fixtures::StandardOutputToFile out(out_path, 1, opening);
    const fixtures::StandardOutputToFile err("stderr.bytes", 2);
    main_sequence::Run run{host::ClosedAtStart{}, host::SignalHandling::Ends::files};
    run.files.gateway.fail_os_request(refused, EIO);
    outcome.status = main_sequence::run_without_questions(run, *book);
  }
  outcome.out = fixtures::read_file(out_path).value_or("");
  outcome.err = fixtures::read_file("stderr.bytes").value_or("");
  return outcome;
}

std::string record(const std::string& title, const std::string& intro_lines, const std::string& style,
                   const std::string& collected) {
  return "\"" + title + "\"\r\n" + intro_lines + style + "\r\n\"" + collected + "\"\r\n";
}

struct BookCase {
  std::string label;
  std::vector<std::string> words;
  std::string record_name;
  std::string record;
};

// Every value is written as given, in every locale: the same command makes
// the same book under cron as in a terminal.
TEST(CommandLineRun, WritesTheValuesAndNamesAsGivenInEveryLocale) {
  const std::string no_intro = "0\r\n0\r\n";
  const std::vector<BookCase> cases = {
      {"Defaults", {"in.txt"}, "untitled.txt", record("Untitled", no_intro, "0", " Helloworld")},
      {"EveryOption", {"-t", "My Book", "-i", "intro()", "-s", "lyrical", "-o", "book.txt", "in.txt"}, "book.txt",
       record("My Book", "\"intro()\"\r\n1\r\n", "1", " Helloworld")},
      {"CyrillicValues", {"-t", "Книга", "-i", "вступ()", "-o", "вывод.txt", "in.txt"}, "вывод.txt",
       record("Книга", "\"вступ()\"\r\n1\r\n", "0", " Helloworld")},
      {"EuroSign", {"-t", "€5", "-o", "€-book.txt", "€.txt"}, "€-book.txt", record("€5", no_intro, "0", " euro")},
      {"CyrillicTextFile", {"книга.txt"}, "untitled.txt", record("Untitled", no_intro, "0", " книга")},
      {"InvalidInTheLocale", {"-t", "caf\xE9", "-o", "out\xE9.txt", "caf\xE9.txt"}, "out\xE9.txt",
       record("caf\xE9", no_intro, "0", " latin")},
      {"ControlBytes", {"-t", "a\tb\x1b", "in.txt"}, "untitled.txt", record("a\tb\x1b", no_intro, "0", " Helloworld")},
  };
  for (const char* locale : {"C", "C.UTF-8"}) {
    const fixtures::CtypeLocale in_locale(locale);
    ASSERT_TRUE(in_locale.found()) << locale;
    for (const auto& c : cases) {
      const fixtures::TempDir dir;
      fixtures::write_file("in.txt", "Hello, world\r\n");
      fixtures::write_file("€.txt", "euro");
      fixtures::write_file("книга.txt", "книга");
      fixtures::write_file("caf\xE9.txt", "latin");
      const Outcome outcome = make_book(c.words);
      EXPECT_EQ(outcome.status, 0) << c.label << " in " << locale << ": " << outcome.err;
      EXPECT_EQ(outcome.out, "") << c.label;
      EXPECT_EQ(fixtures::read_file(c.record_name), c.record) << c.label << " in " << locale;
    }
  }
}

// "-o -" writes where standard output stands and never cuts it: a file
// opened to append keeps what it held before the record.
TEST(CommandLineRun, StandardOutputKeepsWhatItHeld) {
  const fixtures::TempDir dir;
  fixtures::write_file("in.txt", "Hello, world\r\n");
  fixtures::write_file("all.bytes", "earlier bytes\n");
  const Outcome outcome = make_book({"-o", "-", "in.txt"}, "all.bytes", Opening::appended);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "earlier bytes\n" + record("Untitled", "0\r\n0\r\n", "0", " Helloworld"));
}

// The text "-", or a path to standard input, is read from where the handle
// stands, not from the start of its file: what an earlier reader took is
// not the book's.
TEST(CommandLineRun, StandardInputIsReadFromWhereItStands) {
  for (const std::string name : {"-", "/dev/stdin", "/proc/self/fd/0"}) {
    const fixtures::TempDir dir;
    fixtures::write_file("in.txt", "first,Hello, world\r\n");
    Outcome outcome;
    {
      const fixtures::StandardInputFromFile in("in.txt", 6);
      outcome = make_book({"-o", "out.txt", name});
    }
    EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.err;
    EXPECT_EQ(fixtures::read_file("out.txt"), record("Untitled", "0\r\n0\r\n", "0", " Helloworld")) << name;
  }
}

// A failure is status 1 and its line on standard error; the book is not
// made.
TEST(CommandLineRun, AMissingTextFileIsStatusOneAndItsLine) {
  const fixtures::TempDir dir;
  const Outcome outcome = make_book({"-o", "out.txt", "missing.txt"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("Error 53 at pgm-ctr: 559"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  EXPECT_FALSE(fixtures::read_file("out.txt").has_value());
}

// Every call of a run refused in turn: its line names the file whose call
// failed, the text file at its open, reads and close, the record file at its
// open, writes and close.
TEST(CommandLineRun, ARefusedCallNamesItsFile) {
  const std::set<unsigned> text_file_sites = {559, 580, 599, 984};
  std::set<unsigned> sites_seen;
  for (unsigned refused = 1;; ++refused) {
    SCOPED_TRACE("request " + std::to_string(refused) + " refused");
    const fixtures::TempDir dir;
    fixtures::write_file("in.txt", "Hello, world\r\n");
    const Outcome outcome = make_book({"-o", "out.txt", "in.txt"}, "stdout.bytes", Opening::emptied, refused);
    if (outcome.status == 0) break;
    ASSERT_EQ(outcome.status, 1) << outcome.err;
    const std::string head = "mkbook: Error 57 at pgm-ctr: ";
    ASSERT_TRUE(outcome.err.starts_with(head)) << outcome.err;
    const unsigned site = static_cast<unsigned>(std::stoul(outcome.err.substr(head.size())));
    sites_seen.insert(site);
    const std::string name = text_file_sites.contains(site) ? "in.txt" : "out.txt";
    EXPECT_TRUE(outcome.err.starts_with(head + std::to_string(site) + ": '" + name + "': ")) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
  // The sweep reached both opens and both closes.
  for (const unsigned site : {559U, 791U, 984U, 991U}) EXPECT_TRUE(sites_seen.contains(site)) << site;
}

}  // namespace
