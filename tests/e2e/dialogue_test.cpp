// The questions and the rows they leave on the screen, from the real binary
// on a pseudo-terminal: the first view, and the dialogue that an empty text
// file name ends. The answers' limits and the reports that end a run early
// are the main sequence's unit tests.

#include "mkbook_session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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
  e2e::PtyOptions options = MkbookSession::options_in(dir.path());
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

}  // namespace
