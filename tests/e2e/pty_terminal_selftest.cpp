// The pty driver itself, tried on standard programs: if these fail, no
// end-to-end result of mkbook means anything.

#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using e2e::CursorPos;
using e2e::PtyTerminal;

using scratch::read_file;
using scratch::ScratchDir;

TEST(PtyTerminal, ScreenCursorAndStatusFollowTheOutput) {
  // No '\n' in the output: the pty's ONLCR would add bytes to the count.
  const std::string output =
      "\033[?1049h\033[?1049l"  // in and out of the alternate screen
      "ab\033[2Hcd"             // row 2 by cursor address
      "\033[5;10Hx\303\251\342\230\272"  // x, e acute, smiling face at row 5, col 10
      "\033[?25l\a";
  PtyTerminal term("/bin/sh", {"-c", "printf '" + output + "'; exit 7"}, {.stdout_path = ""});

  const e2e::ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(7)) << status;
  EXPECT_EQ(term.row_text(1), "ab");
  EXPECT_EQ(term.row_text(2), "cd");
  EXPECT_EQ(term.row_text(3), "");
  EXPECT_EQ(term.row_text(5), "         x\u00e9\u263a");
  EXPECT_EQ(term.cell(5, 9), U' ');
  EXPECT_EQ(term.cell(5, 11), U'\u00e9');
  EXPECT_EQ(term.cell(5, 12), U'\u263a');
  EXPECT_EQ(term.cursor(), (CursorPos{5, 13}));
  EXPECT_FALSE(term.cursor_visible());
  EXPECT_TRUE(term.alt_screen_used());
  EXPECT_FALSE(term.alt_screen_active());
  EXPECT_EQ(term.bells(), 1);
  EXPECT_EQ(term.bytes_received(), output.size());
  EXPECT_EQ(term.output(), output);
  EXPECT_EQ(term.screen_text().substr(0, 8), "ab\ncd\n\n\n");
  EXPECT_EQ(term.rows(), 25);
  EXPECT_EQ(term.cols(), 80);
}

TEST(PtyTerminal, AllOutputIsReadByTheTimeTheEndIsReported) {
  // Far more than the pty buffers, so the child blocks on writes until the
  // very end; ONLCR turns each "\n" into "\r\n".
  const int lines = 3000;
  std::size_t expected = 0;
  for (int i = 0; i < lines; ++i) expected += ("line " + std::to_string(i) + "\r\n").size();
  PtyTerminal term("/bin/sh",
                   {"-c", "i=0; while [ $i -lt " + std::to_string(lines) +
                              " ]; do echo \"line $i\"; i=$((i+1)); done"},
                   {.stdout_path = ""});
  const e2e::ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_EQ(term.bytes_received(), expected);
  EXPECT_EQ(term.row_text(24), "line " + std::to_string(lines - 1));
  EXPECT_EQ(term.cursor(), (CursorPos{25, 1}));
}

// Once for each request, also for one that came in two reads.
TEST(PtyTerminal, AnswersTheRequestsItWasGiven) {
  e2e::PtyOptions options{.stdout_path = ""};
  options.answers = {{"\033[?0c", "\033[?6c"}};
  PtyTerminal term("/bin/sh",
                   {"-c", "stty raw -echo </dev/tty; printf '\\033[?'; sleep 0.2; printf '0c\\033[?0c';"
                          "answers=$(head -c 10 </dev/tty); printf 'got:%s' \"$answers\" | tr '\\033' E"},
                   options);
  EXPECT_TRUE(term.wait_exit().exited_with(0));
  EXPECT_EQ(term.row_text(1), "got:E[?6cE[?6c");
}

TEST(PtyTerminal, ThePtyCanReportASizeNoEmulatorCouldHold) {
  e2e::PtyOptions options{.stdout_path = ""};
  options.reported_rows = 65535;
  options.reported_cols = 4097;
  PtyTerminal term("/bin/sh", {"-c", "stty size </dev/tty"}, options);
  EXPECT_TRUE(term.wait_exit().exited_with(0));
  EXPECT_EQ(term.row_text(1), "65535 4097");
  EXPECT_EQ(term.rows(), 25);
}

// The output ends with the pty's end of file, which comes once every holder
// of the terminal has closed it, however long after the child's end that is.
TEST(PtyTerminal, OutputEndsWhenTheLastHolderOfTheTerminalClosesIt) {
  PtyTerminal term("/bin/sh",
                   {"-c", "trap '' HUP; printf 'child '; (sleep 0.3; printf 'left behind') & exit 4"},
                   {.stdout_path = ""});
  const e2e::ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(4)) << status;
  EXPECT_EQ(term.row_text(1), "child left behind");
}

TEST(PtyTerminal, AWaitForTextThatNeverComesEndsWithTheOutput) {
  PtyTerminal term("/bin/sh", {"-c", "printf done"}, {.stdout_path = ""});
  const auto start = PtyTerminal::Clock::now();
  EXPECT_FALSE(term.wait_for_text("never", std::chrono::seconds(60)));
  EXPECT_LT(PtyTerminal::Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(term.row_text(1), "done");
}

TEST(PtyTerminal, KeysArriveAsTheEmulatorEncodesThemAndModesAreReadBack) {
  // The pty must be the controlling terminal, or /dev/tty cannot be opened.
  PtyTerminal term("/bin/sh", {"-c",
                               "exec </dev/tty >/dev/tty; stty raw -echo; printf 'ready '; "
                               "head -c 8 | od -An -tx1"});
  ASSERT_TRUE(term.wait_for_text("ready")) << term.screen_text();
  term.type("a\u00e9");
  term.key(VTERM_KEY_ENTER);
  term.key(VTERM_KEY_BACKSPACE);
  term.key(VTERM_KEY_FUNCTION(1));

  EXPECT_TRUE(term.wait_for_text("ready  61 c3 a9 0d 7f 1b 4f 50")) << term.screen_text();
  const e2e::ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(0)) << status;
  EXPECT_FALSE(term.alt_screen_used());

  // The modes the child left stay on the pty after it is gone.
  const termios before = term.initial_termios();
  const termios after = term.termios_now();
  EXPECT_NE(before.c_lflag & ECHO, 0U);
  EXPECT_NE(before.c_lflag & ICANON, 0U);
  EXPECT_EQ(after.c_lflag & ECHO, 0U);
  EXPECT_EQ(after.c_lflag & ICANON, 0U);
}

TEST(PtyTerminal, StreamsEnvironmentWrapperAndDirectoryAreAsAsked) {
  ScratchDir dir;
  const auto in_path = dir.path() / "in.txt";
  const auto out_path = dir.path() / "out.txt";
  std::ofstream(in_path) << "from stdin\n";
  // Left inheritable on purpose: the child must not get it all the same.
  const int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);

  {
    PtyTerminal term(
        "/bin/sh",
        {"-c",
         "echo \"$TERM $LC_ALL ${LANG-unset} $FOO $WRAPPED\"; pwd; cat; echo oops >&2; "
         "[ -e /proc/$$/fd/" + std::to_string(stray) + " ] && echo leaked; "
         "printf 'on screen' >/dev/tty"},
        {.env = {"FOO=bar", "LANG"},
         .cwd = dir.path().string(),
         .stdin_path = in_path.string(),
         .stdout_path = out_path.string(),
         .wrapper = {"env", "WRAPPED=yes"}});
    const e2e::ExitStatus status = term.wait_exit();
    EXPECT_TRUE(status.exited_with(0)) << status;
    EXPECT_EQ(term.row_text(1), "on screen");
    EXPECT_EQ(term.stderr_text(), "oops\n");
  }
  close(stray);
  EXPECT_EQ(read_file(out_path), "xterm-256color C.UTF-8 unset bar yes\n" +
                                     std::filesystem::canonical(dir.path()).string() +
                                     "\nfrom stdin\n");

  EXPECT_THROW(PtyTerminal("/nonexistent/program", {}), std::system_error);
}

TEST(PtyTerminal, SignalAndHangUpEndTheChild) {
  {
    // Cooked mode: the pty echoes what is typed, cat repeats the line.
    PtyTerminal term("cat", {}, {.stdin_path = "", .stdout_path = ""});
    term.type("hi\r");
    EXPECT_TRUE(term.wait_for_row(2, "hi")) << term.screen_text();
    EXPECT_EQ(term.row_text(1), "hi");
    term.signal(SIGTERM);
    const e2e::ExitStatus status = term.wait_exit();
    EXPECT_TRUE(status.killed_by(SIGTERM)) << status;
  }
  {
    PtyTerminal term("cat", {}, {.stdin_path = ""});
    term.hang_up();
    const e2e::ExitStatus status = term.wait_exit();
    EXPECT_TRUE(status.killed_by(SIGHUP)) << status;
  }
}

TEST(PtyTerminal, ResizeReachesTheChildAndTheEmulator) {
  PtyTerminal term("/bin/sh",
                   {"-c",
                    "exec </dev/tty >/dev/tty; "
                    "trap 'stty size; printf %045d 0; kill $!; exit 5' WINCH; "
                    "stty size; sleep 100 & wait"});
  ASSERT_TRUE(term.wait_for_row(1, "25 80")) << term.screen_text();
  term.resize(10, 40);
  const e2e::ExitStatus status = term.wait_exit();
  EXPECT_TRUE(status.exited_with(5)) << status;
  EXPECT_EQ(term.rows(), 10);
  EXPECT_EQ(term.cols(), 40);
  EXPECT_EQ(term.row_text(2), "10 40");
  EXPECT_EQ(term.row_text(3), std::string(40, '0'));
  EXPECT_EQ(term.row_text(4), "00000");
}

}  // namespace
