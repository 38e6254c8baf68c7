// The command line, run as scripts run it: --help, --version and usage
// errors in a pipe and on a terminal; books made without questions and
// without a terminal, byte for byte the dialogue's; failures on standard
// error; standard input and output; volumes.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "batch_run.hpp"
#include "dialogue.hpp"
#include "mkbook_session.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"
#include "tmpfs_mount.hpp"

namespace {

using e2e::BatchOptions;
using e2e::BatchRun;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::lines_of;
using e2e::in_dir;
using e2e::run_batch;
using mkbook_e2e::describe_modes;
using mkbook_e2e::MkbookSession;
using scratch::read_file;
using scratch::record;
using scratch::Mount;
using scratch::ScratchDir;
using scratch::text_item;
using scratch::write_file;

using Words = std::vector<std::string>;

// Brackets keep an empty argument or one with spaces visible in the trace: {"-o", ""} gives
// "mkbook [-o] []".
std::string describe(const Words& words) {
  std::string all = "mkbook";
  for (const auto& word : words) all += " [" + word + "]";
  return all;
}


// The program with these arguments on a terminal, standard output and
// standard error included; ended when it returns.
std::unique_ptr<PtyTerminal> run_on_terminal(const Words& words, const ScratchDir& dir) {
  PtyOptions options;
  options.cwd = dir.path().string();
  options.stdin_path = "";
  options.stdout_path = "";
  options.stderr_on_terminal = true;
  auto term = std::make_unique<PtyTerminal>(MKBOOK_BINARY, words, options);
  // Callers read the screen and the modes of a finished run, so the wait comes before the return.
  // They call wait_exit again for the status, which therefore has to be the same on a second call.
  term->wait_exit();
  return term;
}

// The terminal's rows from the first down to the last that holds anything.
std::vector<std::string> shown_rows(const PtyTerminal& term) {
  std::vector<std::string> rows;
  // Rows count from 1. Blank rows between written ones stay, because the result is compared with
  // the lines of the output one by one; the blank tail alone is dropped.
  for (int row = 1; row <= term.rows(); ++row) rows.push_back(term.row_text(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// ---- --help and --version ----

TEST(CommandLineE2e, HelpAndVersionWriteToStandardOutputInAPipeAndOnATerminal) {
  ScratchDir dir("command-line-e2e");
  const std::string version = "mkbook " MKBOOK_VERSION "\n";
  for (const Words& words : {Words{"--help"}, Words{"-h"}, Words{"--version"}, Words{"-V"}}) {
    SCOPED_TRACE(describe(words));
    const bool help = words[0] == "--help" || words[0] == "-h";
    const BatchRun run = run_batch(words, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(0)) << run.status;
    EXPECT_EQ(run.err, "");
    if (help) {
      EXPECT_TRUE(run.out.starts_with("Usage: mkbook\n  or:  mkbook [OPTION]... TEXTFILE\n")) << run.out;
      EXPECT_TRUE(run.out.ends_with("The manual: man mkbook\n")) << run.out;
      EXPECT_LE(lines_of(run.out).size(), 24u) << "longer than a screen";
    } else {
      EXPECT_TRUE(run.out.starts_with(version)) << run.out;
      EXPECT_NE(run.out.find("\nCopyright (c) "), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("\nLicense MIT"), std::string::npos) << run.out;
    }

    // On a terminal: the same lines, no screen of the dialogue, the modes untouched.
    const auto term = run_on_terminal(words, dir);
    EXPECT_TRUE(term->wait_exit().exited_with(0));
    EXPECT_EQ(shown_rows(*term), lines_of(run.out)) << term->screen_text();
    EXPECT_EQ(describe_modes(term->termios_now()), describe_modes(term->initial_termios()));
  }
  EXPECT_TRUE(dir.entries().empty());
}

// ---- Usage errors ----

struct UsageErrorCase {
  Words words;
  // Held without its line end. The test adds that and the second line, which is the same for all
  // the cases.
  std::string first_line;
};

TEST(CommandLineE2e, EveryMalformedCommandLineIsTwoLinesOnStandardErrorStatus2AndTouchesNoFile) {
  // One byte past the 255 that the message names, so the case sits right at the boundary.
  const std::string too_long(256, 'n');
  const std::vector<UsageErrorCase> cases = {
      {{"--bogus", "story.txt"}, "mkbook: unknown option '--bogus'"},
      {{"-q", "story.txt"}, "mkbook: unknown option '-q'"},
      {{"story.txt", "-o"}, "mkbook: option '-o' needs a value"},
      {{"story.txt", "--title"}, "mkbook: option '--title' needs a value"},
      {{"-o", "out.txt", "story.txt", "other.txt"}, "mkbook: one text file only: 'other.txt' is one too many"},
      {{"-o", "out.txt"}, "mkbook: no text file named"},
      {{"-o", "out.txt", ""}, "mkbook: the text file's name is empty"},
      {{"-o", "", "story.txt"}, "mkbook: the value of --output is empty: name a file, or - for standard output"},
      {{"-t", too_long, "-o", "out.txt", "story.txt"}, "mkbook: the value of --title is longer than 255 bytes"},
      {{"-s", "poem", "-o", "out.txt", "story.txt"}, "mkbook: unknown style 'poem': book, lyrical, 1 or 2"},
      {{"--split=yes", "story.txt"}, "mkbook: option '--split' takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.words));
    // A new directory for each case keeps a file made by one command line out of the listing check
    // of the next.
    ScratchDir dir("command-line-e2e");
    write_file(dir / "story.txt", "Hello, world\r\n");
    const std::string expected = c.first_line + "\nTry 'mkbook --help'.\n";

    const BatchRun run = run_batch(c.words, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(2)) << run.status;
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");

    // The same words run again in the same directory, so the listing below covers both runs. Here
    // standard error is the screen, which must hold the two lines and nothing else.
    const auto term = run_on_terminal(c.words, dir);
    EXPECT_TRUE(term->wait_exit().exited_with(2));
    EXPECT_EQ(shown_rows(*term), lines_of(expected)) << term->screen_text();

    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"story.txt"}));
  }
}

// ---- The same book as the dialogue's ----

struct AnswerSet {
  std::string name;
  std::string title;                // typed at "Title:", given with -t when not empty
  std::optional<std::string> intro;  // typed at "Name (with parenthesis):" after Intro 2
  bool lyrical;
  std::string text;                 // the text file's bytes
  std::optional<std::string> output;  // typed at "Save as:", given with -o
  // Outside ASCII the two forms differ: the dialogue's typed keys become code
  // page 437 bytes, the command line's values are written as given. This is
  // then the record that the command line writes, the dialogue's differing.
  std::optional<std::string> command_line_record{};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the set's name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const AnswerSet& set, std::ostream* out) { *out << set.name; }

// The record file of the dialogue answered with the set.
std::string dialogue_record(const AnswerSet& set, const ScratchDir& dir, const std::string& record_name) {
  PtyOptions options = MkbookSession::options_in(dir.path());
  MkbookSession run(options);
  dialogue::Answers answers = dialogue::answers("in.txt", set.output.value_or(""));
  answers.title = set.title;
  if (set.intro) {
    answers.intro = "2";
    answers.intro_name = *set.intro;
  }
  if (set.lyrical) answers.style = "2";
  EXPECT_TRUE(run.answer_dialogue(answers));
  EXPECT_TRUE(run.wait_exit().exited_with(0)) << run.where();
  return read_file(dir / record_name).value_or("");
}

class CommandLineE2eSameBook : public testing::TestWithParam<AnswerSet> {};

TEST_P(CommandLineE2eSameBook, AsTheDialogueWritesForTheSameAnswers) {
  const AnswerSet& set = GetParam();
  const std::string record_name = set.output.value_or("untitled.txt");
  ScratchDir dialogue_dir("command-line-e2e");
  ScratchDir batch_dir("command-line-e2e");
  for (const ScratchDir* dir : {&dialogue_dir, &batch_dir}) {
    write_file(*dir / "in.txt", set.text);
    std::filesystem::create_directory(*dir / "sub");
  }
  const std::string expected = dialogue_record(set, dialogue_dir, record_name);
  ASSERT_FALSE(expected.empty());

  Words words;
  if (!set.title.empty()) words.insert(words.end(), {"-t", set.title});
  if (set.intro) words.insert(words.end(), {"--intro", *set.intro});
  if (set.lyrical) words.insert(words.end(), {"-s", "lyrical"});
  if (set.output) words.insert(words.end(), {"-o", *set.output});
  words.push_back("in.txt");
  const BatchRun run = run_batch(words, in_dir(batch_dir));
  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  if (set.command_line_record) {
    EXPECT_EQ(read_file(batch_dir / record_name), *set.command_line_record) << describe(words);
    EXPECT_NE(expected, *set.command_line_record);
  } else {
    EXPECT_EQ(read_file(batch_dir / record_name), expected) << describe(words);
  }
  EXPECT_EQ(batch_dir.entries(), dialogue_dir.entries());
}

INSTANTIATE_TEST_SUITE_P(
    AnswerSets, CommandLineE2eSameBook,
    testing::Values(
        AnswerSet{"AllDefaults", "", std::nullopt, false, "Hello, world\r\n", std::nullopt},
        AnswerSet{"EveryAnswer", "My Book", "intro()", true, "Hello, world\r\n", "book.txt"},
        AnswerSet{"EmptyIntroName", "T", "", true, "a\r\nb\r\n", "sub/out.txt"},
        AnswerSet{"TitleWithQuotesAndTrailingSpaces", "say \"hi\"  ", std::nullopt, false,
                  "\"quoted, field\"\r\n\r\nlast", "out.txt"},
        // The names are the same file: a typed name reaches the file system
        // in the locale's characters.
        AnswerSet{"TitleOutsideAscii", "Caf\xC3\xA9 \xE2\x99\xA5", "intro\xC3\xA9()", false, "x\r\n",
                  "caf\xC3\xA9.txt",
                  "\"Caf\xC3\xA9 \xE2\x99\xA5\"\r\n\"intro\xC3\xA9()\"\r\n1\r\n0\r\n\" x\"\r\n"},
        AnswerSet{"EmptyText", "Empty", std::nullopt, true, "", "empty.txt"},
        AnswerSet{"LongText", "Long", std::nullopt, false, std::string(30000, 'L') + "\r\n", "long.txt"}),
    [](const auto& tried) { return tried.param.name; });

// ---- No terminal, and nothing on a terminal ----

TEST(CommandLineE2e, NeedsNoTerminalAndDrawsNothingOnOne) {
  ScratchDir dir("command-line-e2e");
  write_file(dir / "story.txt", "Hi\r\n");
  // A record is the title, three numbers and the collected text. With no options the title is
  // Untitled and the numbers are 0; the collected text starts with a space, so the field Hi is
  // stored as " Hi".
  const std::string expected = record(text_item("Untitled"), "0", "0", "0", text_item(" Hi"));

  // setsid mkbook -o out.txt story.txt </dev/null
  const BatchRun run = run_batch({"-o", "out.txt", "story.txt"}, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(read_file(dir / "out.txt"), expected);

  // With a terminal at hand, it is left alone.
  std::filesystem::remove(dir / "out.txt");
  // The first run's record is gone by now, so the last comparison can be met only by what this run
  // writes.
  const auto term = run_on_terminal({"-o", "out.txt", "story.txt"}, dir);
  EXPECT_TRUE(term->wait_exit().exited_with(0));
  EXPECT_EQ(term->output(), "");
  EXPECT_EQ(describe_modes(term->termios_now()), describe_modes(term->initial_termios()));
  EXPECT_EQ(read_file(dir / "out.txt"), expected);
}

// ---- Failures ----

struct FailureCase {
  std::string name;
  Words words;
  std::string report;  // standard error, without the line end
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class CommandLineE2eFailure : public testing::TestWithParam<FailureCase> {};

// The three text files are made for each case, whichever one it names, so that one body serves
// them all. Standard error is compared whole: a second line or a missing line end fails the case.
TEST_P(CommandLineE2eFailure, IsOneLineOnStandardErrorAndStatus1) {
  const FailureCase& c = GetParam();
  ScratchDir dir("command-line-e2e");
  write_file(dir / "story.txt", "Hello, world\r\n");
  // After the field "a" and its comma come two spaces and then the end of the data, which leaves
  // no field to read; SpacesAtTheEnd expects failure 62 for it.
  write_file(dir / "spaces.txt", "a,  ");
  // Either field would fit in one collected text of 32750 bytes. Together, behind the leading
  // space, they come to 40001.
  write_file(dir / "big.txt", std::string(20000, 'a') + "," + std::string(20000, 'b'));
  // Taken once the inputs exist, so equality at the end means that the failed run left no output
  // file, even where it failed after reading part of the text, as with big.txt.
  const std::vector<std::string> before = dir.entries();

  const BatchRun run = run_batch(c.words, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(1)) << run.status;
  EXPECT_EQ(run.err, c.report + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, CommandLineE2eFailure,
    testing::Values(
        FailureCase{"MissingTextFile", {"-o", "out.txt", "missing.txt"},
                    "mkbook: Error 53 at pgm-ctr: 559: 'missing.txt': file not found"},
        FailureCase{"MissingTextDirectory", {"nodir/story.txt"},
                    "mkbook: Error 76 at pgm-ctr: 559: 'nodir/story.txt': path does not exist"},
        FailureCase{"TextFileIsADirectory", {"."}, "mkbook: Error 75 at pgm-ctr: 559: '.': access refused"},
        FailureCase{"SpacesAtTheEnd", {"spaces.txt"},
                    "mkbook: Error 62 at pgm-ctr: 599: 'spaces.txt': no field left: spaces at the end of the text,"
                    " or 1Ah from a device"},
        FailureCase{"TextTooLongWithoutSplit", {"big.txt"},
                    "mkbook: Error 15 at pgm-ctr: 642: 'big.txt': text longer than 32750 bytes"
                    " (--split makes volumes)"},
        FailureCase{"MissingOutputDirectory", {"-o", "nodir/out.txt", "story.txt"},
                    "mkbook: Error 76 at pgm-ctr: 791: 'nodir/out.txt': path does not exist"},
        FailureCase{"KeyboardAsOutput", {"-o", "kybd:", "story.txt"},
                    "mkbook: Error 54 at pgm-ctr: 791: 'kybd:': device cannot be used this way"},
        FailureCase{"WildcardInTheName", {"-o", "out*.txt", "story.txt"},
                    "mkbook: Error 64 at pgm-ctr: 791: 'out*.txt': file name not acceptable"},
        FailureCase{"OutputIsTheText", {"-o", "story.txt", "story.txt"},
                    "mkbook: Error 55 at pgm-ctr: 791: 'story.txt': file or serial port in use"},
        // There is no screen to show a record on.
        FailureCase{"ScreenWithoutQuestions", {"-o", "scrn:", "story.txt"},
                    "mkbook: Error 54 at pgm-ctr: 791: 'scrn:': device cannot be used this way"}),
    [](const auto& tried) { return tried.param.name; });

TEST(CommandLineE2e, ADeviceThatTakesNothingKeepsTheReportOnStandardError) {
  ScratchDir dir("command-line-e2e");
  write_file(dir / "story.txt", "Hi\r\n");
  const BatchRun run = run_batch({"-o", "/dev/full", "story.txt"}, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(1)) << run.status;
  EXPECT_EQ(run.err, "mkbook: Error 57 at pgm-ctr: 809: '/dev/full': device fault\n");
}

TEST(CommandLineE2e, AFullDiskKeepsWhatFittedInTheRecord) {
  ScratchDir dir("command-line-e2e");
  const std::string field(5999, 'z');
  write_file(dir / "in.txt", field);
  std::filesystem::create_directory(dir / "small");
  Mount small;
  if (!small.tmpfs(dir / "small", "64k")) GTEST_SKIP() << "cannot mount a tmpfs: " << small.why_not();
  const std::size_t room = small.leave_one_block();
  ASSERT_GT(room, 0u);

  const BatchRun run = run_batch({"-o", "small/out.txt", "in.txt"}, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(1)) << run.status;
  EXPECT_EQ(run.err, "mkbook: Error 61 at pgm-ctr: 970: 'small/out.txt': disk full\n");
  const std::string full = record(text_item("Untitled"), "0", "0", "0", text_item(" " + field));
  EXPECT_EQ(read_file(dir / "small" / "out.txt"), full.substr(0, room));
}

// Lowered step by step, a memory limit ends the run in the book, in the
// report of failure 7 or in the refusal to begin, never in a crash or a
// silent end, down to the limit under which the system cannot start the
// program at all: its loader fails before the program's first instruction.
// Where a step first misses the book, the limit goes down page by page.
class CommandLineE2eMemory : public testing::TestWithParam<mkbook_e2e::MemoryLimit> {};

// Each round runs the program under one limit and sorts the result: book made, failure 7 reported,
// or start refused. A result outside these three must be the system failing to start the program,
// which a run of --version under the same limit confirms, and the test ends there.
TEST_P(CommandLineE2eMemory, EveryLimitEndsInTheBookOrInAReport) {
#ifdef MKBOOK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer needs more address space than any limit that tests the room";
#endif
  ScratchDir dir("command-line-e2e");
  // Fields that fill most of the collected text, so that some limits leave
  // too little memory for it.
  std::string text;
  std::string fields;
  // 800 fields of 40 bytes make 32000, or 32001 with the leading space: close to the limit of
  // 32750 but below it, so that memory is the only reason to fail. Neighbouring fields use
  // different letters, so a lost or swapped field changes the book.
  for (int field = 0; field < 800; ++field) {
    const std::string bytes(40, static_cast<char>('a' + field % 26));
    text += bytes + "\r\n";
    fields += bytes;
  }
  write_file(dir / "in.txt", text);
  const std::string book = record(text_item("Untitled"), "0", "0", "0", text_item(" " + fields));
  // The number is left open because memory can run out at different steps. The part with a file
  // name is optional, as some of those steps may have no file to name.
  const std::regex out_of_memory("mkbook: Error 7 at pgm-ctr: [0-9]+(: [^:]+)?: out of memory\n");
  const Words words = {"-o", "out.txt", "in.txt"};
  int made = 0;
  int reported = 0;
  int refused = 0;
  constexpr std::uint64_t page = 4096;
  std::uint64_t step = 16 * 1024;
  // Starts at 8 MiB. The step is subtracted only while the limit is larger than it, so the
  // unsigned value cannot wrap round below zero.
  for (std::uint64_t bytes = 8 << 20; bytes > step; bytes -= step) {
    SCOPED_TRACE(std::string(GetParam().prlimit_option) + "=" + std::to_string(bytes));
    // A record left by the round before would otherwise be read as this round's output.
    std::filesystem::remove(dir / "out.txt");
    BatchOptions options = in_dir(dir);
    // prlimit sets the limit and then runs the command after "--", so the limit holds from the
    // program's start. In the first round the value is 8388608.
    options.wrapper = {"prlimit", std::string(GetParam().prlimit_option) + "=" + std::to_string(bytes), "--"};
    const BatchRun run = run_batch(words, options);
    const std::string written = read_file(dir / "out.txt").value_or("");
    if (run.status.exited_with(0) && run.err.empty() && written == book) {
      ++made;
      continue;
    }
    // The first limit that yields no book narrows the step from 16 KiB to one page for the rest of
    // the test. The reports and refusals may span few pages, and larger steps could jump over
    // them. Books made after this point still count.
    step = page;
    if (run.status.exited_with(1) && std::regex_match(run.err, out_of_memory)) {
      ++reported;
      // Memory may run out before the output exists or while it is being written. An absent file
      // was read as an empty string, which is a prefix of any book, so both cases pass.
      EXPECT_TRUE(book.starts_with(written)) << "the record is not a prefix of the book";
      continue;
    }
    if (run.status.exited_with(1) && run.err == "mkbook: Program too big\n") {
      ++refused;
      // The refusal has to come before the output is created, so here not even an empty file may
      // exist.
      EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
      continue;
    }
    // The same words and --version: the program answers whenever the system
    // can start it.
    Words asking_version = words;
    asking_version.push_back("--version");
    // Run under the same limit. If --version answers, the system can start the program, and the
    // first run ended in some way that none of the three branches accepts, such as a crash or a
    // silent exit.
    const BatchRun version = run_batch(asking_version, options);
    EXPECT_FALSE(version.status.exited_with(0) && version.out.starts_with("mkbook "))
        << "the program starts under this limit, yet the run ended " << run.status << ": " << run.err;
    RecordProperty("made", made);
    RecordProperty("reported", reported);
    RecordProperty("refused", refused);
    // Without these two checks the test would pass when even the first limit was too small to
    // start the program, with nothing tested.
    EXPECT_GT(made, 0) << "not one book was made";
    EXPECT_GT(refused, 0) << "no limit brought the refusal";
    return;
  }
  // Reached when the limits run out while the program still ends in one of the three expected
  // ways, which means that the lower end of the range was never found.
  FAIL() << "the program started under every limit";
}

INSTANTIATE_TEST_SUITE_P(Limits, CommandLineE2eMemory, mkbook_e2e::both_memory_limits,
                         [](const testing::TestParamInfo<mkbook_e2e::MemoryLimit>& limit) {
                           return std::string(limit.param.name);
                         });

// ---- Standard input and standard output ----

TEST(CommandLineE2e, DashIsStandardInputAndStandardOutputAsTheStreamOrFileTheyAre) {
  ScratchDir dir("command-line-e2e");
  const std::string text = "Hello, world\r\n";
  write_file(dir / "story.txt", text);
  // The comma ends the first field and the space after it is not kept, so the fields Hello and
  // world are joined with nothing between them.
  const std::string expected = record(text_item("T"), "0", "0", "0", text_item(" Helloworld"));

  BatchOptions from_pipe = in_dir(dir);
  from_pipe.stdin_bytes = text;
  const BatchRun piped = run_batch({"-t", "T", "-o", "-", "-"}, from_pipe);
  EXPECT_TRUE(piped.status.exited_with(0)) << piped.status << " " << piped.err;
  EXPECT_EQ(piped.out, expected);
  // CONS: as the output name has to deliver the same record to standard output as "-" does.
  const BatchRun console = run_batch({"-t", "T", "-o", "CONS:", "story.txt"}, in_dir(dir));
  EXPECT_TRUE(console.status.exited_with(0)) << console.status << " " << console.err;
  EXPECT_EQ(console.out, expected);

  // A pipe is read one byte at a time and a disk file in blocks, so this run takes another path
  // through the reader and has to arrive at the same record.
  BatchOptions from_file = in_dir(dir);
  from_file.stdin_path = (dir / "story.txt").string();
  from_file.stdout_path = (dir / "record.txt").string();
  const BatchRun files = run_batch({"-t", "T", "-o", "-", "-"}, from_file);
  EXPECT_TRUE(files.status.exited_with(0)) << files.status << " " << files.err;
  EXPECT_EQ(read_file(dir / "record.txt"), expected);

  // A standard output that already holds bytes is written on where it
  // stands, not emptied: mkbook -o - - >>both.txt, twice.
  from_file.stdout_path = (dir / "both.txt").string();
  from_file.stdout_appends = true;
  // The second run finds one record in both.txt. If it emptied the file, one record would be left
  // at the end instead of two.
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(run_batch({"-t", "T", "-o", "-", "-"}, from_file).status.exited_with(0));
  }
  EXPECT_EQ(read_file(dir / "both.txt"), expected + expected);

}

// ---- --verbose ----

TEST(CommandLineE2e, VerboseShowsEachFieldOnStandardErrorAsBytesOrAsGlyphs) {
  ScratchDir dir("command-line-e2e");
  // Holds a control byte inside a field and a quoted field with a line end in it, which stays one
  // field. The hex escape stops at the "r", as that is not a hex digit.
  write_file(dir / "story.txt", "Hello, w\x01rld\r\n\"two\r\nlines\"\r\n");
  const BatchRun run = run_batch({"-v", "story.txt"}, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(0)) << run.status;
  EXPECT_EQ(run.err, "Hello\nw\x01rld\ntwo\r\nlines\n");

  // With no -o the first run saved its record under the default name. Removing it lets the second
  // run start from the same state.
  std::filesystem::remove(dir / "untitled.txt");
  const auto term = run_on_terminal({"-v", "story.txt"}, dir);
  EXPECT_TRUE(term->wait_exit().exited_with(0));
  // On a terminal the byte 01 shows as U+263A, CR as U+266A and LF as U+25D9, so the field with a
  // line end inside takes one row. In the pipe above the same bytes arrived unchanged.
  EXPECT_EQ(shown_rows(*term), (std::vector<std::string>{"Hello", "w\u263Arld", "two\u266A\u25D9lines"}));
}

// ---- Volumes ----

constexpr std::size_t text_limit = 32750;

// The collected texts of the records in `bytes`, one record after another,
// each checked to be a record of five lines, record k titled `title` and k.
std::vector<std::string> volume_texts(const std::string& bytes, const std::string& title,
                                      unsigned first_number = 1) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  // Each round takes five lines ended by CR LF. The walk relies on titles and collected texts that
  // hold no CR LF themselves, since one inside an item would be taken for its end.
  while (at < bytes.size()) {
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) {
      const std::size_t end = bytes.find("\r\n", at);
      // A record that breaks off ends the walk with a text that none of the callers expects, so
      // their comparisons fail instead of the loop running on.
      if (end == std::string::npos) return {"(not a record)"};
      lines.push_back(bytes.substr(at, end - at));
      at = end + 2;
    }
    // For a stream the count starts at 1 and rises with each record. For a single file the caller
    // passes the file's number, so the record in novel-3.txt must be titled "Novel 3".
    const auto number = first_number + static_cast<unsigned>(texts.size());
    EXPECT_EQ(lines[0], text_item(title + " " + std::to_string(number)));
    EXPECT_EQ(lines[1] + lines[2] + lines[3], "000");
    // The shortest text allowed is a quote, the leading space and a quote, which is where the 3
    // comes from.
    EXPECT_TRUE(lines[4].size() >= 3 && lines[4].starts_with("\" ") && lines[4].ends_with("\""));
    // Takes off the quotes and keeps the leading space: a line of six characters, "\" abc\"",
    // gives " abc".
    texts.push_back(lines[4].substr(1, lines[4].size() - 2));
  }
  return texts;
}

// The collected texts of the volume files of `stem`.txt: stem-1.txt, ...
std::vector<std::string> volume_files(const ScratchDir& dir, const std::string& stem, const std::string& title) {
  std::vector<std::string> texts;
  for (unsigned k = 1;; ++k) {
    const auto file = dir / (stem + "-" + std::to_string(k) + ".txt");
    // The first number without a file ends the search. A gap in the numbering therefore drops the
    // volumes behind it, and the callers' checks of the count and the joined text fail.
    if (!std::filesystem::exists(file)) break;
    const auto one = volume_texts(read_file(file).value_or(""), title, k);
    EXPECT_EQ(one.size(), 1u) << file;
    texts.insert(texts.end(), one.begin(), one.end());
  }
  return texts;
}

TEST(CommandLineE2e, A200KilobyteTextSplitsIntoTheLeastVolumesOfWholeFields) {
  ScratchDir dir("command-line-e2e");
  // The fixed seed gives the same fields on each run with a given standard library, so a failure
  // can be repeated.
  std::mt19937 random(200);
  std::vector<std::string> fields;
  std::string text;
  std::string whole;
  while (text.size() < 200 * 1024) {
    // Zero is in the range on purpose: a blank line is an empty field and must add nothing to a
    // volume. At 3000 bytes at most, no field is long enough to be cut.
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 3000)(random);
    fields.push_back(std::string(length, static_cast<char>('a' + fields.size() % 26)));
    text += fields.back() + "\r\n";
    whole += fields.back();
  }
  write_file(dir / "novel-text.txt", text);

  const BatchRun run = run_batch({"--split", "-t", "Novel", "-o", "novel.txt", "novel-text.txt"}, in_dir(dir));
  ASSERT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  // Once the text needs several volumes, the name given serves just as the pattern for
  // novel-1.txt, novel-2.txt and so on; no file may carry it unnumbered.
  EXPECT_FALSE(std::filesystem::exists(dir / "novel.txt"));
  const std::vector<std::string> volumes = volume_files(dir, "novel", "Novel");

  // Each under the limit, each starting with its space; joined, the whole text.
  std::string joined;
  for (const auto& volume : volumes) {
    EXPECT_LE(volume.size(), text_limit);
    EXPECT_EQ(volume.front(), ' ');
    joined += volume.substr(1);
  }
  EXPECT_EQ(joined, whole);

  // The least number: packing whole fields in order, a volume is complete
  // only when the next field would not fit behind it.
  std::size_t least = 1;
  // The 1 is the leading space of the volume. A volume filled to exactly 32750 bytes still counts
  // as fitting, because the test below is "greater than".
  std::size_t used = 1;
  for (const auto& field : fields) {
    if (used + field.size() > text_limit) {
      ++least;
      used = 1;
    }
    used += field.size();
  }
  EXPECT_EQ(volumes.size(), least);
}

TEST(CommandLineE2e, AFieldLongerThanAVolumeIsCutAtTheLimitAndGoesOn) {
  ScratchDir dir("command-line-e2e");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "a line of a text whose lines end in LF alone\n";
  write_file(dir / "lf.txt", text);
  // An LF without a CR ends no field here, so the whole file is one field. The LFs themselves do
  // not reach the collected text, so the expected text leaves them out.
  std::string whole = text;
  std::erase(whole, '\n');

  const BatchRun split = run_batch({"--split", "-t", "LF", "-o", "book.txt", "lf.txt"}, in_dir(dir));
  ASSERT_TRUE(split.status.exited_with(0)) << split.status << " " << split.err;
  const std::vector<std::string> volumes = volume_files(dir, "book", "LF");
  // A division rounded up, by the 32749 bytes that fit behind a leading space. The 2000 lines hold
  // 44 bytes each without the LF, 88000 in all: 120748 / 32749 gives 3 volumes, of 32749, 32749
  // and 22502 bytes of the field.
  ASSERT_EQ(volumes.size(), (whole.size() + text_limit - 2) / (text_limit - 1));
  std::string joined;
  for (std::size_t k = 0; k < volumes.size(); ++k) {
    // All volumes but the last must be filled to the limit; the last takes what remains.
    if (k + 1 < volumes.size()) {
      EXPECT_EQ(volumes[k].size(), text_limit);
    }
    joined += volumes[k].substr(1);
  }
  EXPECT_EQ(joined, whole);
}

TEST(CommandLineE2e, ATextThatFitsMakesTheOneRecordItMakesWithoutSplit) {
  ScratchDir dir("command-line-e2e");
  write_file(dir / "in.txt", "Hello, world\r\n");
  ASSERT_TRUE(run_batch({"-t", "T", "-o", "plain.txt", "in.txt"}, in_dir(dir)).status.exited_with(0));
  const BatchRun run = run_batch({"--split", "-t", "T", "-o", "split.txt", "in.txt"}, in_dir(dir));
  ASSERT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(read_file(dir / "split.txt"), read_file(dir / "plain.txt"));
  // The full listing shows that the single volume kept the plain name: there is no split-1.txt
  // beside it.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "plain.txt", "split.txt"}));
}

TEST(CommandLineE2e, AVolumeNameLongerThanAFileNameMayBeIsRefused) {
  ScratchDir dir("command-line-e2e");
  write_file(dir / "in.txt", std::string(20000, 'x') + "\r\n" + std::string(20000, 'y') + "\r\n");
  const std::string stem(251, 'n');  // with ".txt", 255 bytes: a name as long as may be
  const BatchRun run = run_batch({"--split", "-o", stem + ".txt", "in.txt"}, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(1)) << run.status;
  EXPECT_EQ(run.err, "mkbook: Error 64 at pgm-ctr: 791: '" + stem + "-1.txt': file name not acceptable\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt"}));
}

TEST(CommandLineE2e, VolumesToStandardOutputComeOneAfterAnother) {
  ScratchDir dir("command-line-e2e");
  // The first field fills 20001 bytes of volume 1 with its leading space. The second would bring
  // it to 40001, so it goes whole into volume 2.
  const std::string text = std::string(20000, 'x') + "\r\n" + std::string(20000, 'y') + "\r\n";
  BatchOptions options = in_dir(dir);
  options.stdin_bytes = text;
  const BatchRun run = run_batch({"--split", "-t", "S", "-o", "-", "-"}, options);
  ASSERT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  // volume_texts also checks that the records in the stream are titled "S 1" and "S 2", in that
  // order.
  EXPECT_EQ(volume_texts(run.out, "S"),
            (std::vector<std::string>{" " + std::string(20000, 'x'), " " + std::string(20000, 'y')}));
  EXPECT_TRUE(dir.entries().empty());
}

// With -v each volume's name follows the line of its last field. A field
// that no longer fits behind the others is shown after the name of the
// volume before it, even when the reading gave part of it first; the names
// of volumes cut inside a field follow that field's line.
TEST(CommandLineE2e, WithVerboseEachVolumeIsNamedAfterItsLastField) {
  ScratchDir dir("command-line-e2e");
  // 419 lines of 78 bytes fill volume 1; the 420th begins 16 bytes before
  // the end of a 128-byte block and goes to volume 2.
  std::string lines;
  std::string lines_shown;
  for (int i = 0; i < 800; ++i) {
    const std::string line(78, static_cast<char>('a' + i % 26));
    lines += line + "\r\n";
    lines_shown += line + "\n";
    if (i == 418) lines_shown += "mkbook: volume 1: @1\n";
  }
  lines_shown += "mkbook: volume 2: @2\n";
  const std::string one_field(90000, 'x');
  struct VerboseCase {
    std::string label;
    std::string text;
    std::string output;
    std::string err;  // @k: volume k's name
  };
  const std::vector<VerboseCase> cases = {
      {"whole fields", lines, "lines.txt", lines_shown},
      {"whole fields to standard output", lines, "-", lines_shown},
      {"one field cut into three", one_field, "cut.txt",
       one_field + "\nmkbook: volume 1: @1\nmkbook: volume 2: @2\nmkbook: volume 3: @3\n"},
      {"a text that fits", "Hello, world\r\n", "short.txt", "Hello\nworld\nmkbook: one record: 'short.txt'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.txt", c.text);
    const BatchRun run = run_batch({"-v", "--split", "-t", "V", "-o", c.output, "in.txt"}, in_dir(dir));
    ASSERT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err.substr(0, 200);
    std::string expected = c.err;
    for (char k = '1'; k <= '3'; ++k) {
      const std::string name =
          c.output == "-" ? "'-'" : "'" + c.output.substr(0, c.output.size() - 4) + "-" + k + ".txt'";
      for (auto at = expected.find(std::string("@") + k); at != std::string::npos;
           at = expected.find(std::string("@") + k)) {
        expected.replace(at, 2, name);
      }
    }
    const auto shown = lines_of(run.err);
    const auto wanted = lines_of(expected);
    const auto difference = std::ranges::mismatch(shown, wanted);
    EXPECT_TRUE(run.err == expected) << shown.size() << " lines, " << wanted.size() << " expected; first difference: "
                                     << (difference.in1 == shown.end() ? "(none)" : difference.in1->substr(0, 100));
  }
}

// 1200 lines of 78 bytes, 419 to a volume: three volumes.
std::string three_volumes_of_text() {
  std::string text;
  for (int i = 0; i < 1200; ++i) text += std::string(78, static_cast<char>('a' + i % 26)) + "\r\n";
  return text;
}

std::vector<std::string> book_volumes(unsigned first, unsigned last) {
  std::vector<std::string> names;
  for (unsigned k = first; k <= last; ++k) names.push_back("book-" + std::to_string(k) + ".txt");
  return names;
}

constexpr std::string_view earlier_record = "an earlier book\r\n";

// Files of an earlier book beside a split one are named in one warning
// line, and left as they were; the book is made all the same, status 0.
TEST(CommandLineE2e, FilesLeftFromAnEarlierBookAreNamedAndLeftAsTheyWere) {
  const std::string three_volumes = three_volumes_of_text();
  const std::string this_book = "; this book is 'book-1.txt' to 'book-3.txt'\n";
  struct EarlierCase {
    std::string label;
    std::vector<std::string> earlier;
    std::string text;
    std::string err;
    std::vector<std::string> written;
  };
  const std::vector<EarlierCase> cases = {
      {"seven earlier volumes", book_volumes(1, 7), three_volumes,
       "mkbook: warning: 'book-4.txt' to 'book-7.txt' (4 files) are from an earlier book and were left as they were" +
           this_book,
       book_volumes(1, 3)},
      {"three earlier volumes, a text that fits one record", book_volumes(1, 3), "Hello, world\r\n",
       "mkbook: warning: 'book-1.txt' to 'book-3.txt' (3 files) are from an earlier book and were left as they "
       "were; this book is 'book.txt'\n",
       {"book.txt"}},
      {"an earlier single record", {"book.txt"}, three_volumes,
       "mkbook: warning: 'book.txt' is from an earlier book and was left as it was" + this_book, book_volumes(1, 3)},
      {"nothing earlier", {}, three_volumes, "", book_volumes(1, 3)},
      {"the same book again", book_volumes(1, 3), three_volumes, "", book_volumes(1, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir("command-line-e2e");
    for (const auto& name : c.earlier) write_file(dir / name, std::string(earlier_record));
    write_file(dir / "in.txt", c.text);
    const BatchRun run = run_batch({"--split", "-t", "V", "-o", "book.txt", "in.txt"}, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(0)) << run.status;
    EXPECT_EQ(run.err, c.err);
    std::vector<std::string> names = c.written;
    for (const auto& name : c.earlier) {
      if (std::ranges::find(c.written, name) != c.written.end()) continue;
      EXPECT_EQ(read_file(dir / name), std::string(earlier_record)) << name;
      names.push_back(name);
    }
    for (const auto& name : c.written) EXPECT_TRUE(read_file(dir / name).value_or("").starts_with("\"V")) << name;
    names.push_back("in.txt");
    std::ranges::sort(names);
    EXPECT_EQ(dir.entries(), names);
  }
}

// Only a split book that was made is warned of: a failure's line stands
// alone, and the dialogue, which makes one record, looks for no volumes.
TEST(CommandLineE2e, NoWarningOfAnEarlierBookButAfterASplitBookMade) {
  ScratchDir dir("command-line-e2e");
  for (const auto& name : book_volumes(1, 7)) write_file(dir / name, std::string(earlier_record));
  // Spaces after the last line end: error 62 once two volumes are written.
  write_file(dir / "in.txt", three_volumes_of_text() + "  ");
  const BatchRun failed = run_batch({"--split", "-t", "V", "-o", "book.txt", "in.txt"}, in_dir(dir));
  EXPECT_TRUE(failed.status.exited_with(1)) << failed.status;
  EXPECT_EQ(lines_of(failed.err).size(), 1u) << failed.err;
  EXPECT_TRUE(failed.err.starts_with("mkbook: Error 62 at pgm-ctr: 599: 'in.txt': ")) << failed.err;

  write_file(dir / "in.txt", "Hello, world\r\n");
  MkbookSession dialogue(MkbookSession::options_in(dir.path()));
  EXPECT_TRUE(dialogue.answer_dialogue(dialogue::answers("in.txt", "book.txt")));
  EXPECT_TRUE(dialogue.wait_exit().exited_with(0)) << dialogue.where();
  EXPECT_EQ(dialogue.term().stderr_text(), "");
  EXPECT_EQ(read_file(dir / "book.txt"), record(text_item("Untitled"), "0", "0", "0", text_item(" Helloworld")));
}

// ---- Signals ----

TEST(CommandLineE2e, ATerminationSignalEndsItByThatSignal) {
  ScratchDir dir("command-line-e2e");
  BatchOptions options = in_dir(dir);
  options.stdin_bytes = "first\r\n";
  options.stdin_stays_open = true;  // the program waits for more
  options.signal = SIGTERM;
  // With -v the field appears on standard error once it has been read. Waiting for it puts the
  // signal after the program's start, at a time when it needs more input.
  options.signal_after = "first\n";
  const BatchRun run = run_batch({"-v", "-o", "out.txt", "-"}, options);
  // The parent must see a death by the signal and not an ordinary exit status, since shells and
  // scripts tell the two apart.
  EXPECT_TRUE(run.status.killed_by(SIGTERM)) << run.status;
  EXPECT_EQ(run.err, "first\n");
}

}  // namespace
