// --prose, run as scripts run it: each line a field, trimmed, the lines
// joined by a space; the limits count the joining spaces; --split packs
// whole lines.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch_run.hpp"
#include "scratch_dir.hpp"

namespace {

using e2e::BatchRun;
using e2e::in_dir;
using e2e::run_batch;
using scratch::read_file;
using scratch::record;
using scratch::ScratchDir;
using scratch::text_item;
using scratch::write_file;

constexpr std::size_t text_limit = 32750;


std::string book_of(const std::string& collected) {
  return record(text_item("Untitled"), "0", "0", "0", text_item(collected));
}

TEST(ProseE2e, EachLineIsShownAsAFieldAndTheRecordJoinsThem) {
  ScratchDir dir("prose-e2e");
  write_file(dir / "novel.txt",
             "  Raphael, without a word,\n\t\"well,\" you said \t\r\n\r\n   \nThe end.\rFin  \n");
  const BatchRun run = run_batch({"--prose", "-v", "novel.txt"}, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(run.err, "Raphael, without a word,\n\"well,\" you said\nThe end.\nFin\n");
  EXPECT_EQ(read_file(dir / "untitled.txt"), book_of(" Raphael, without a word, \"well,\" you said The end. Fin"));
}

// Failure 15 where the fields rule raises it: a line longer than the limit
// where it is read, a text that outgrows it where its line goes in; the
// joining space counts, the trailing blanks never went in.
TEST(ProseE2e, ATextPastTheLimitIs15WhereTheFieldsRuleRaisesIt) {
  struct Case {
    const char* label;
    std::string text;
    std::string report;  // empty: the book is made
  };
  const std::string filled(text_limit - 3, 'a');  // with the leading space, two bytes short of the limit
  const std::vector<Case> cases = {
      {"a line that fills the text, its space and one byte", filled + "\nx", ""},
      {"the joining space one byte too many", filled + "a\nx", "Error 15 at pgm-ctr: 642"},
      {"blanks after the last byte that fits", filled + "aa   \n \t\n", ""},
      {"a line as long as the limit", std::string(text_limit, 'a'), "Error 15 at pgm-ctr: 642"},
      {"a line longer than the limit", std::string(text_limit + 1, 'a') + "\n", "Error 15 at pgm-ctr: 599"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir("prose-e2e");
    write_file(dir / "in.txt", c.text);
    const BatchRun run = run_batch({"--prose", "in.txt"}, in_dir(dir));
    if (c.report.empty()) {
      EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
      const auto book = read_file(dir / "untitled.txt").value_or("");
      EXPECT_EQ(book.size(), book_of(std::string(text_limit, ' ')).size());
    } else {
      EXPECT_TRUE(run.status.exited_with(1)) << run.status;
      EXPECT_TRUE(run.err.starts_with("mkbook: " + c.report + ": 'in.txt': ")) << run.err;
    }
  }
}

// Whole lines in each volume, behind its leading space, each joined to the
// one before by a space but the first; a line too long for a volume is cut
// at the limit and goes on in the next.
TEST(ProseE2e, SplitPacksWholeLinesAndCutsOnlyALineLongerThanAVolume) {
  ScratchDir dir("prose-e2e");
  std::mt19937 random(31);
  std::string text;
  std::vector<std::string> expected = {" "};
  const auto add_line = [&](const std::string& line) {
    text += "  " + line + " \r\n\n";
    std::string& volume = expected.back();
    if (volume.size() > 1 && volume.size() + 1 + line.size() <= text_limit) {
      volume += " " + line;
      return;
    }
    if (volume.size() > 1) expected.emplace_back(" ");
    for (std::string rest = line; !rest.empty();) {
      const std::size_t room = text_limit - expected.back().size();
      expected.back() += rest.substr(0, room);
      rest.erase(0, room);
      if (!rest.empty()) expected.emplace_back(" ");
    }
  };
  for (int i = 0; i < 1500; ++i) {
    const std::size_t length = i == 700 ? 70000 : std::uniform_int_distribution<std::size_t>(1, 200)(random);
    add_line(std::string(length, static_cast<char>('a' + i % 26)));
  }
  write_file(dir / "novel-text.txt", text);

  const BatchRun run = run_batch({"--prose", "--split", "-t", "N", "-o", "novel.txt", "novel-text.txt"}, in_dir(dir));
  ASSERT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  std::vector<std::string> volumes;
  for (std::size_t k = 1; k <= expected.size() + 1; ++k) {
    const auto volume = read_file(dir / ("novel-" + std::to_string(k) + ".txt"));
    if (!volume) break;
    const std::string head = record(text_item("N " + std::to_string(k)), "0", "0", "0", "");
    ASSERT_TRUE(volume->starts_with(head.substr(0, head.size() - 2))) << k;
    volumes.push_back(volume->substr(head.size() - 1, volume->size() - head.size() - 2));
  }
  EXPECT_EQ(volumes, expected);
}

}  // namespace
