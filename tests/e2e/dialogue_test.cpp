// The questions and the rows they leave on the screen, from the real binary
// on a pseudo-terminal: the first view, the whole dialogue, the menus'
// limits, and the failure reports that end a run early.

#include "mkbook_session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using e2e::CursorPos;
using mkbook_e2e::banner_author;
using mkbook_e2e::banner_name;
using mkbook_e2e::MkbookSession;
using mkbook_e2e::Rows;
using mkbook_e2e::ScratchDir;

TEST(Dialogue, StartsOnAClearedScreenWithTheBannerAndTheTitleQuestion) {
  // Whatever the terminal showed before must go, the last row included.
  e2e::PtyOptions options = MkbookSession::default_options();
  options.wrapper = {"/bin/sh", "-c",
                     "printf '\\033[2;5Hleft over\\033[12;30Hfrom before\\033[25;1Hlast row' "
                     ">/dev/tty; exec \"$0\""};
  MkbookSession run(options);

  ASSERT_TRUE(run.wait_for_prompt("Title:"));
  EXPECT_EQ(run.rows(), (Rows{banner_name, banner_author, "", "Title:"}));
  EXPECT_EQ(run.term().cursor(), (CursorPos{4, 7}));
  EXPECT_TRUE(run.term().cursor_visible());
  EXPECT_FALSE(run.term().alt_screen_used());
}

TEST(Dialogue, AnEmptyTextFileNameEndsTheRunRightAfterItsQuestion) {
  ScratchDir dir;
  e2e::PtyOptions options = MkbookSession::default_options();
  options.cwd = dir.path().string();
  MkbookSession run(options);

  dialogue::Answers answers = dialogue::answers("");
  answers.title = "My Book";
  answers.intro = "2";
  answers.intro_name = "intro()";
  ASSERT_TRUE(run.answer_dialogue(answers, dialogue::text_file_prompt));

  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(run.rows(), dialogue::rows_of(answers, {}, dialogue::text_file_prompt));
  EXPECT_EQ(run.term().cursor(), (CursorPos{16, 1}));
  // Nothing was read or written.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// ---- The intro menu: only a choice of 2 or more asks for the program's name. ----

struct IntroAnswer {
  const char* name;
  const char* typed;
  bool asks_name;
};

void PrintTo(const IntroAnswer& intro, std::ostream* out) { *out << "Intro:" << intro.typed; }

class IntroMenu : public testing::TestWithParam<IntroAnswer> {};

TEST_P(IntroMenu, OnlyTheExternalProgramChoiceAsksForItsName) {
  const IntroAnswer& intro = GetParam();
  MkbookSession run;
  ASSERT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", intro.typed}}));

  const std::string intro_row = std::string("Intro:") + intro.typed;
  if (intro.asks_name) {
    ASSERT_TRUE(run.answer("Name (with parenthesis):", ""));
    ASSERT_TRUE(run.wait_for_prompt("Style:"));
    EXPECT_EQ(run.rows(8, 13), (Rows{intro_row, "Name (with parenthesis):", "",
                                     "1. Book (Dialog Box)", "2. Lyrical (Scrolling)", "Style:"}));
  } else {
    ASSERT_TRUE(run.wait_for_prompt("Style:"));
    EXPECT_EQ(run.rows(8, 12),
              (Rows{intro_row, "", "1. Book (Dialog Box)", "2. Lyrical (Scrolling)", "Style:"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, IntroMenu,
                         testing::Values(IntroAnswer{"Zero", "0", false},
                                         IntroAnswer{"Negative", "-7", false},
                                         IntroAnswer{"One", "1", false},
                                         IntroAnswer{"NoNumber", "abc", false},
                                         IntroAnswer{"Two", "2", true},
                                         IntroAnswer{"Three", "3", true},
                                         IntroAnswer{"AboveTheMenu", "250", true}),
                         [](const testing::TestParamInfo<IntroAnswer>& intro) {
                           return std::string(intro.param.name);
                         });

// ---- Failures that end the dialogue: one empty row, the report, the end. ----

struct EarlyEnd {
  const char* name;
  // The answers after "Title:", which is answered with Enter, and the rows
  // from the intro answer on. "<dir>" stands for a scratch directory.
  std::vector<std::pair<std::string, std::string>> answers;
  Rows rows_from_intro;
};

void PrintTo(const EarlyEnd& end, std::ostream* out) { *out << end.name; }

std::string in_dir(std::string text, const ScratchDir& dir) {
  if (const auto at = text.find("<dir>"); at != std::string::npos) {
    text.replace(at, 5, dir.path().string());
  }
  return text;
}

class FailureReport : public testing::TestWithParam<EarlyEnd> {};

TEST_P(FailureReport, FollowsTheLastAnswerAfterAnEmptyRowAndEndsTheRun) {
  const EarlyEnd& end = GetParam();
  ScratchDir dir;
  ASSERT_LT(dir.path().string().size(), 50U) << "the rows below assume a short temporary directory";
  MkbookSession run;
  ASSERT_TRUE(run.answer("Title:", ""));
  for (const auto& [prompt, typed] : end.answers) ASSERT_TRUE(run.answer(prompt, in_dir(typed, dir)));

  const e2e::ExitStatus status = run.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  Rows expected{banner_name, banner_author, "", "Title:", "", "1. None", "2. External Program"};
  for (const std::string& row : end.rows_from_intro) expected.push_back(in_dir(row, dir));
  EXPECT_EQ(run.rows(), expected);
  // The report ends without a line break; the end then puts the cursor at
  // the start of the next row.
  EXPECT_EQ(run.term().cursor(), (CursorPos{static_cast<int>(expected.size()) + 1, 1}));
  EXPECT_TRUE(run.term().cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FailureReport,
    testing::Values(
        EarlyEnd{"IntroNumberTooBig",
                 {{"Intro:", "40000"}},
                 {"Intro:40000", "", "Error 6 at pgm-ctr: 286"}},
        EarlyEnd{"StyleNumberTooSmall",
                 {{"Intro:", "1"}, {"Style:", "-40000"}},
                 {"Intro:1", "", "1. Book (Dialog Box)", "2. Lyrical (Scrolling)", "Style:-40000", "",
                  "Error 6 at pgm-ctr: 430"}},
        EarlyEnd{"MissingTextFile",
                 {{"Intro:", "1"}, {"Style:", "1"}, {"File with Text:", "<dir>/missing.txt"}},
                 {"Intro:1", "", "1. Book (Dialog Box)", "2. Lyrical (Scrolling)", "Style:1", "",
                  "File with Text:<dir>/missing.txt", "", "Error 53 at pgm-ctr: 559"}}),
    [](const testing::TestParamInfo<EarlyEnd>& end) { return std::string(end.param.name); });

}  // namespace
