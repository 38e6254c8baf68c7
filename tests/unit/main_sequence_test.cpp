// The main sequence, run whole on a fake console: the dialogue on the screen,
// the defaults and limits of the answers, and the record they give.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"

namespace {

using fixtures::Raised;
using fixtures::WholeRun;

// Gives each test a directory holding only hello.txt and checks afterwards that the run closed
// what it opened. The directory is a member, so it exists before SetUp writes into it. The
// descriptor count is taken after that write and compared in TearDown, which covers failed runs as
// well as normal ones.
class MainSequence : public testing::Test {
 protected:
  void SetUp() override {
    fixtures::write_file("hello.txt", "Hello, world\r\n");
    descriptors_ = fixtures::open_descriptor_count();
  }
  void TearDown() override {
    EXPECT_EQ(fixtures::open_descriptor_count(), descriptors_) << "a descriptor was left open";
  }

  fixtures::TempDir dir_;
  int descriptors_ = 0;
};

TEST_F(MainSequence, TheTypicalRun) {
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.intro = "2";
  answers.intro_name = "intro()";
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{}));
  EXPECT_TRUE(run.all_keys_taken());
  EXPECT_EQ(run.rows(), dialogue::rows_of(answers, {"Hello", "world"}));
  // The normal end adds nothing: the cursor stays below the last answer.
  EXPECT_EQ(run.console().screen.cursor(), (base::Cell{23, 1}));
  // Items in order: title, intro name, intro choice, style choice, text. Both choices are stored
  // one below the menu number, so intro 2 gives 1. The comma splits the input line into two
  // fields, which are joined with nothing between them after one leading space.
  EXPECT_EQ(fixtures::read_file("untitled.txt"),
            std::string("\"Untitled\"\r\n\"intro()\"\r\n1\r\n0\r\n\" Helloworld\"\r\n"));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"hello.txt", "untitled.txt"}));
}

struct TitleCase {
  const char* label;
  std::string typed;
  std::string title;
};

// Lets a failing case be shown by its label.
std::ostream& operator<<(std::ostream& out, const TitleCase& c) { return out << c.label; }

class Title : public MainSequence, public testing::WithParamInterface<TitleCase> {};

TEST_P(Title, IsTheAnswerOrUntitledWhenEmpty) {
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.title = GetParam().typed;
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{}));
  // The record is looked for under the same file name whatever the title is, as the title does not
  // affect the output name.
  EXPECT_EQ(fixtures::read_file("untitled.txt"), fixtures::record_of(GetParam().title, std::nullopt, 0, " Helloworld"));
}

// Leading blanks are dropped but trailing ones stay, and an unquoted comma ends the answer. Quotes
// protect both: a quoted space is a title of one space, while bare blanks count as empty and give
// the default.
INSTANTIATE_TEST_SUITE_P(
    Answers, Title,
    testing::Values(TitleCase{"Enter", "", "Untitled"}, TitleCase{"Spaces", "    ", "Untitled"},
                    TitleCase{"Blanks", " \t ", "Untitled"}, TitleCase{"QuotedEmpty", "\"\"", "Untitled"},
                    TitleCase{"QuotedSpace", "\" \"", " "}, TitleCase{"Plain", "  My Book  ", "My Book  "},
                    TitleCase{"UpToTheComma", "Tom, Dick", "Tom"},
                    TitleCase{"QuotedComma", "\"Tom, Dick\"", "Tom, Dick"},
                    TitleCase{"CaseKept", "untitled", "untitled"}),
    fixtures::ByLabel());

// An answer as typed and the value it is stored as, counted from 0.
struct MenuCase {
  std::string typed;
  int choice;
};

// The quotes make an empty answer visible in a failure message.
std::ostream& operator<<(std::ostream& out, const MenuCase& c) { return out << "'" << c.typed << "'"; }

class IntroAnswer : public MainSequence, public testing::WithParamInterface<MenuCase> {};

// Answers up to 1 give no intro and skip the name question; 2 and above ask
// for the name.
TEST_P(IntroAnswer, IsLimitedToNoneOrAnExternalProgram) {
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.intro = GetParam().typed;
  // The name is supplied only where it will be asked for. A spare answer would leave keys untaken,
  // and a missing one would shift the later answers by one question.
  if (GetParam().choice == 1) answers.intro_name = "go()";
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{}));
  EXPECT_TRUE(run.all_keys_taken());
  EXPECT_EQ(run.rows(), dialogue::rows_of(answers, {"Hello", "world"}));
  EXPECT_EQ(fixtures::read_file("untitled.txt"),
            fixtures::record_of("Untitled", answers.intro_name, 0, " Helloworld"));
}

// Fractions are rounded before the limits apply: 1.4 becomes 1 and is stored as 0, 1.5 becomes 2
// and is stored as 1. The cases -32768 and 32767 are the ends of the 16-bit range and must still
// be accepted; &H7FFF is 32767 in hexadecimal.
INSTANTIATE_TEST_SUITE_P(Answers, IntroAnswer,
                         testing::Values(MenuCase{"0", 0}, MenuCase{"-7", 0}, MenuCase{"1", 0},
                                         MenuCase{"abc", 0}, MenuCase{"", 0}, MenuCase{"1.4", 0},
                                         MenuCase{"-32768", 0}, MenuCase{"2", 1}, MenuCase{"3", 1},
                                         MenuCase{"250", 1}, MenuCase{"1.5", 1}, MenuCase{"32767", 1},
                                         MenuCase{"&H7FFF", 1}));

class StyleAnswer : public MainSequence, public testing::WithParamInterface<MenuCase> {};

TEST_P(StyleAnswer, IsLimitedToBookOrLyrical) {
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.style = GetParam().typed;
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{}));
  EXPECT_EQ(fixtures::read_file("untitled.txt"),
            fixtures::record_of("Untitled", std::nullopt, GetParam().choice, " Helloworld"));
}

// Text that is no number counts as 0 and is raised to 1, stored as 0. Whichever way 2.5 is
// rounded, the upper limit brings it to 2, stored as 1.
INSTANTIATE_TEST_SUITE_P(Answers, StyleAnswer,
                         testing::Values(MenuCase{"1", 0}, MenuCase{"0", 0}, MenuCase{"-5", 0},
                                         MenuCase{"", 0}, MenuCase{"x", 0}, MenuCase{"2", 1},
                                         MenuCase{"3", 1}, MenuCase{"32767", 1}, MenuCase{"2.5", 1}));

// Unlike the title, the intro name has no default: the item is written as an empty pair of quotes,
// and the intro choice is still 1.
TEST_F(MainSequence, AnEmptyIntroNameIsAnEmptyTextItem) {
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.intro = "2";
  answers.intro_name = "";
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{}));
  EXPECT_EQ(fixtures::read_file("untitled.txt"), std::string("\"Untitled\"\r\n\"\"\r\n1\r\n0\r\n\" Helloworld\"\r\n"));
}

// A number answer that does not fit 16 bits is reported by the pending-
// failure test right after its question; nothing more is asked.
TEST_F(MainSequence, AnIntroAnswerThatDoesNotFitIs6At286) {
  // No text file is named because the run must stop before that question.
  dialogue::Answers answers;
  answers.intro = "40000";
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{6, 286}));
  // The expected rows stop at the intro prompt with its answer, then one empty row and the report
  // follow. Comparing the whole screen shows that no name question was printed in between.
  std::vector<std::string> rows = dialogue::rows_of(answers, {}, dialogue::intro_prompt);
  rows.insert(rows.end(), {"", "Error 6 at pgm-ctr: 286"});
  EXPECT_EQ(run.rows(), rows);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"hello.txt"}));
}

TEST_F(MainSequence, AStyleAnswerThatDoesNotFitIs6At430) {
  dialogue::Answers answers = dialogue::answers("hello.txt");
  answers.intro = "2";
  answers.intro_name = "x()";
  // Too low for 16 bits, so this is a failure and not a value raised to 1, as -5 is.
  answers.style = "-40000";
  const WholeRun run(answers);
  EXPECT_EQ(run.failure(), (Raised{6, 430}));
  EXPECT_EQ(run.last_rows(4), (std::vector<std::string>{"2. Lyrical (Scrolling)", "Style:-40000", "",
                                                        "Error 6 at pgm-ctr: 430"}));
  // The output file must not have been created, not even empty.
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"hello.txt"}));
}

// No text file named: the run ends right after the prompt, prints nothing
// more and writes nothing.
TEST_F(MainSequence, AnEmptyTextFileNameEndsTheRunAtOnce) {
  struct EmptyName {
    const char* typed;
    const char* row;  // trailing blanks do not show
  };
  for (const auto [typed, row] : {EmptyName{"", "File with Text:"}, EmptyName{"   ", "File with Text:"},
                                  EmptyName{"\"\"", "File with Text:\"\""}}) {
    // The answers are title, intro, style and text file name. The script stops there, so asking
    // for an output name would find no key left.
    fakes::FakeConsole c(dialogue::typed_lines({"", "1", "1", typed}));
    fixtures::run_program_on(c);
    EXPECT_EQ(fixtures::run_failure(), (Raised{})) << typed;
    EXPECT_TRUE(c.keyboard.all_taken()) << typed;
    EXPECT_EQ(c.rows().back(), row) << typed;
    // The cursor stands at the start of the row below the prompt, so the answer's row was ended
    // although nothing more was printed.
    EXPECT_EQ(c.screen.cursor(), (base::Cell{static_cast<int>(c.rows().size()) + 1, 1})) << typed;
  }
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"hello.txt"}));
}

TEST_F(MainSequence, AnEmptyOutputNameWritesUntitledTxt) {
  for (const char* typed : {"", "  ", "\"\""}) {
    // Without this, the record of the previous pass could satisfy the check for the next answer.
    std::filesystem::remove("untitled.txt");
    const WholeRun run(dialogue::answers("hello.txt", typed));
    EXPECT_EQ(run.failure(), (Raised{})) << typed;
    EXPECT_EQ(fixtures::read_file("untitled.txt"), fixtures::record_of("Untitled", std::nullopt, 0, " Helloworld"))
        << typed;
  }
  const WholeRun named(dialogue::answers("hello.txt", "Book.TXT"));
  // untitled.txt is left from the last pass of the loop; the named run adds its own file and keeps
  // the case of the name as typed.
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"Book.TXT", "hello.txt", "untitled.txt"}));
}

TEST_F(MainSequence, AMissingTextFileIs53At559AfterOneEmptyRow) {
  const WholeRun run(dialogue::answers("nothere.txt"));
  EXPECT_EQ(run.failure(), (Raised{53, 559}));
  // The report is 24 characters long, hence column 25 for the cursor below.
  EXPECT_EQ(run.last_rows(3), (std::vector<std::string>{"File with Text:nothere.txt", "", "Error 53 at pgm-ctr: 559"}));
  // No line break after the report.
  EXPECT_EQ(run.console().screen.cursor(), (base::Cell{16, 25}));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"hello.txt"}));
}

// The output name's failure comes after the text file was read; the end
// closes the text file.
TEST_F(MainSequence, AnOutputNameInAMissingDirectoryIs76At791) {
  // The text file is valid here, so it has been opened by the time the output name fails; the
  // descriptor check in TearDown is what shows that it was closed.
  const WholeRun run(dialogue::answers("hello.txt", "nodir/book.txt"));
  EXPECT_EQ(run.failure(), (Raised{76, 791}));
  EXPECT_EQ(run.last_rows(3), (std::vector<std::string>{"Save as:nodir/book.txt", "", "Error 76 at pgm-ctr: 791"}));
}

}  // namespace
