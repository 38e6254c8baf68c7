// --ascii, run as scripts run it: the title, the intro's name and the text
// read as UTF-8 and written in ASCII, the same in every locale; the limits
// count the ASCII bytes; what is not UTF-8 becomes '?' and is counted; and a
// run without the option loads nothing of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch_run.hpp"
#include "scratch_dir.hpp"
#include "test_locales.hpp"

namespace {

using e2e::BatchOptions;
using e2e::BatchRun;
using e2e::in_dir;
using e2e::run_batch;
using scratch::read_file;
using scratch::record;
using scratch::ScratchDir;
using scratch::text_item;
using scratch::write_file;

constexpr std::size_t text_limit = 32750;


std::string book_of(const std::string& title, const std::string& collected) {
  return record(text_item(title), "0", "0", "0", text_item(collected));
}

std::string warning_of(std::size_t question_marks) {
  return "mkbook: warning: --ascii wrote " + std::to_string(question_marks) +
         " '?' for characters with no ASCII form or bytes that are not UTF-8\n";
}

std::string repeated(std::string_view bytes, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += bytes;
  return all;
}

TEST(AsciiE2e, ANovelFromAUtf8TextIsTheSameBookInEveryLocale) {
  const std::string novel =
      "\xef\xbb\xbf\xe2\x80\x9c" "Rapha\xc3\xabl,\xe2\x80\x9d she said \xe2\x80\x94 \xc3\xa0 la fen\xc3\xaatre\xe2\x80\xa6\xc2\xa0\n"
      "\xc2\xa0\xc2\xa0It\xe2\x80\x99s \xc3\x9f, \xc3\xa6, \xc5\x93, \xc3\xb8 and \xd0\xba\xd0\xbe\xd1\x82.\n";
  const std::string first = "\"Raphael,\" she said - a la fenetre...";
  const std::string second = "It's ss, ae, oe, o and ???.";
  for (const std::string locale : {"C", "C.UTF-8", "en_US.ISO-8859-1", "ru_RU.KOI8-R"}) {
    SCOPED_TRACE(locale);
    ScratchDir dir("ascii-e2e");
    write_file(dir / "novel.txt", novel);
    const std::string locpath = test_locales::locpath_for(locale);
    BatchOptions options = in_dir(dir);
    options.env = {"LC_ALL=" + locale, locpath.empty() ? "LOCPATH" : "LOCPATH=" + locpath};
    const BatchRun run = run_batch({"--ascii", "--prose", "-v", "-t", "Les Mis\xc3\xa9rables", "-i", "d\xc3\xa9" "but()",
                                    "-o", "book.txt", "novel.txt"},
                                   options);
    EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
    EXPECT_EQ(run.err, first + "\n" + second + "\n" + warning_of(3));
    EXPECT_EQ(read_file(dir / "book.txt"), record(text_item("Les Miserables"), text_item("debut()"), "1", "0",
                                                  text_item(" " + first + " " + second)));
  }
}

// Each field is put in ASCII as it is read, so the field and the collected
// text hold their ASCII bytes up to the limit; -t keeps its 255 bytes as
// given.
TEST(AsciiE2e, EveryLimitCountsTheAsciiBytes) {
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    const char* label;
    std::vector<std::string> words;
    std::string text;
    std::string book;    // empty: a failure
    std::string report;  // the failure's line starts so
  };
  const std::vector<Case> cases = {
      {"20,000 letters with marks", {"--ascii"}, repeated(e_acute, 20000), book_of("Untitled", " " + std::string(20000, 'e')), ""},
      {"a field that fills the text", {"--ascii"}, repeated(e_acute, text_limit - 1),
       book_of("Untitled", " " + std::string(text_limit - 1, 'e')), ""},
      {"the same field's bytes as they stand", {}, repeated(e_acute, text_limit - 1), "", "mkbook: Error 15 at pgm-ctr: 599"},
      {"a field one byte too long", {"--ascii"}, repeated(e_acute, text_limit), "", "mkbook: Error 15 at pgm-ctr: 642"},
      {"a title of 254 bytes", {"--ascii", "-t", repeated(e_acute, 127)}, "x",
       book_of(std::string(127, 'e'), " x"), ""},
      {"a title of 256 bytes", {"--ascii", "-t", repeated(e_acute, 128)}, "x", "",
       "mkbook: the value of --title is longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir("ascii-e2e");
    write_file(dir / "in.txt", c.text);
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"-o", "book.txt", "in.txt"});
    const BatchRun run = run_batch(words, in_dir(dir));
    if (c.book.empty()) {
      EXPECT_FALSE(run.status.exited_with(0)) << run.status;
      EXPECT_TRUE(run.err.starts_with(c.report)) << run.err;
    } else {
      EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(read_file(dir / "book.txt"), c.book);
    }
  }
}

// A Latin-1 text is no UTF-8: each of its letters beyond ASCII is one '?',
// counted, in one record or in volumes; the book is made.
TEST(AsciiE2e, ATextThatIsNotUtf8IsAQuestionMarkForEachSequenceCounted) {
  ScratchDir dir("ascii-e2e");
  write_file(dir / "latin1.txt", "caf\xe9, na\xefve\r\n");
  const BatchRun one = run_batch({"--ascii", "-o", "book.txt", "latin1.txt"}, in_dir(dir));
  EXPECT_TRUE(one.status.exited_with(0)) << one.status;
  EXPECT_EQ(one.err, warning_of(2));
  EXPECT_EQ(read_file(dir / "book.txt"), book_of("Untitled", " caf?na?ve"));

  const std::string line = "Voil\xe0 le th\xe9\xe2tre de l'\xe9t\xe9, \xab na\xefve \xbb\r\n";  // 8 bytes beyond ASCII
  write_file(dir / "long.txt", repeated(line, 3000));
  const BatchRun split = run_batch({"--ascii", "--split", "-o", "-", "long.txt"}, in_dir(dir));
  EXPECT_TRUE(split.status.exited_with(0)) << split.status;
  EXPECT_EQ(split.err, warning_of(3000 * 8));
  EXPECT_EQ(static_cast<std::size_t>(std::count(split.out.begin(), split.out.end(), '?')), 3000U * 8);

  // A failure's line stands alone.
  const BatchRun failed = run_batch({"--ascii", "-t", "caf\xe9", "missing.txt"}, in_dir(dir));
  EXPECT_TRUE(failed.status.exited_with(1)) << failed.status;
  EXPECT_EQ(e2e::lines_of(failed.err).size(), 1U) << failed.err;
}

// A character whose bytes straddle a 128-byte block, or the 32 KiB read
// ahead, is read whole, from a file and from a pipe, by either rule.
TEST(AsciiE2e, ACharacterAcrossABlockOrTheReadAheadIsReadWhole) {
  std::string text = std::string(127, 'a') + "\xc3\xa9";        // bytes 127 and 128
  text += std::string(32767 - text.size(), '\n') + "\xc3\xbc";  // bytes 32767 and 32768
  text += "\r\n";
  ScratchDir dir("ascii-e2e");
  write_file(dir / "in.txt", text);
  for (const auto& [rule, collected] : std::vector<std::pair<std::string, std::string>>{
           {"--ascii", " " + std::string(127, 'a') + "eu"}, {"--prose", " " + std::string(127, 'a') + "e u"}}) {
    const BatchRun file = run_batch({"--ascii", rule, "-o", "-", "in.txt"}, in_dir(dir));
    BatchOptions piped = in_dir(dir);
    piped.stdin_bytes = text;
    const BatchRun pipe = run_batch({"--ascii", rule, "-o", "-", "-"}, piped);
    EXPECT_EQ(file.out, book_of("Untitled", collected)) << rule << " " << file.err;
    EXPECT_EQ(pipe.out, file.out) << rule;
  }
}

// The library that decomposes characters is opened by the first character
// that needs it: never by a run without --ascii, nor by a text of Latin-1's
// letters, typographic quotes and dashes, whose forms are the program's own.
TEST(AsciiE2e, TheLibraryIsOpenedOnlyForACharacterThatNeedsIt) {
  ScratchDir dir("ascii-e2e");
  write_file(dir / "latin1.txt", "\xe2\x80\x9c" "caf\xc3\xa9 na\xc3\xafve\xe2\x80\x9d \xe2\x80\x94 \xc3\x85\r\n");
  write_file(dir / "beyond.txt", "\xc5\xaf\r\n");  // u with a ring above, of Latin Extended-A
  BatchOptions options = in_dir(dir);
  options.env = {"LD_DEBUG=libs"};
  const auto loads_the_library = [](const BatchRun& run) { return run.err.find("libunistring") != std::string::npos; };
  const BatchRun plain = run_batch({"-o", "plain.txt", "beyond.txt"}, options);
  EXPECT_TRUE(plain.status.exited_with(0)) << plain.status;
  EXPECT_FALSE(loads_the_library(plain)) << plain.err;
  const BatchRun latin1 = run_batch({"--ascii", "-o", "latin1-book.txt", "latin1.txt"}, options);
  EXPECT_FALSE(loads_the_library(latin1)) << latin1.err;
  EXPECT_EQ(read_file(dir / "latin1-book.txt"), book_of("Untitled", " \"cafe naive\" - A"));
  const BatchRun beyond = run_batch({"--ascii", "-o", "beyond-book.txt", "beyond.txt"}, options);
  EXPECT_TRUE(loads_the_library(beyond)) << beyond.err;
  EXPECT_EQ(read_file(dir / "beyond-book.txt"), book_of("Untitled", " u"));
}

}  // namespace
