// --check on the real program: the records it writes check as records,
// texts that hold quotes, CR LF and 1Ah and every volume of a split book
// included; one line for each file, a refusal on standard error, files of
// any size and kind answered at once, and the command lines it refuses.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch_run.hpp"
#include "record/record_format.hpp"
#include "scratch_dir.hpp"

namespace {

using e2e::BatchOptions;
using e2e::BatchRun;
using e2e::lines_of;
using e2e::in_dir;
using e2e::run_batch;
using scratch::read_file;
using scratch::ScratchDir;
using scratch::write_file;

using Words = std::vector<std::string>;


// The program makes the record from the text file, then checks it.
struct MadeCase {
  Words options;
  std::string text_file;
  std::string line;  // after "'book.txt': "
};

TEST(RecordCheckE2e, TheRecordsTheProgramWritesAreRecords) {
  const std::vector<MadeCase> cases = {
      {{}, "Hello, world\r\n", "book record: title 'Untitled', intro none, style book, 11 bytes of text"},
      {{"-t", "My Book", "-i", "intro()", "-s", "lyrical"}, "Hi\r\n",
       "book record: title 'My Book', intro 'intro()', style lyrical, 3 bytes of text"},
      // The fields a", CR LF b 1Ah (quoted) and c" give the text  a" CR LF b
      // 1Ah c", which ends in the quote before the last quote.
      {{"-t", "say \"hi\"\x1a", "-i", "\"intro\""}, "a\"\r\n\"\r\nb\x1a\"\r\nc\"\r\n",
       "book record: title $'say \"hi\"\\032', intro '\"intro\"', style book, 9 bytes of text"},
      {{"-t", std::string(record::longest_name, 'n')}, std::string(record::text_limit - 1, 't'),
       "book record: title '" + std::string(record::longest_name, 'n') + "', intro none, style book, 32750 bytes of text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir("record-check-e2e");
    write_file(dir / "text.txt", c.text_file);
    Words make = c.options;
    make.insert(make.end(), {"-o", "book.txt", "text.txt"});
    ASSERT_TRUE(run_batch(make, in_dir(dir)).status.exited_with(0));
    const auto made = read_file(dir / "book.txt");

    const BatchRun run = run_batch({"--check", "book.txt"}, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(0)) << run.status;
    EXPECT_EQ(run.out, "'book.txt': " + c.line + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir / "book.txt"), made);
  }
}

TEST(RecordCheckE2e, EveryVolumeOfASplitBookIsARecord) {
  ScratchDir dir("record-check-e2e");
  std::string text;
  for (int line = 0; text.size() < 100'000; ++line) text += "line " + std::to_string(line) + ", \"quoted\r\nhalf\"\r\n";
  write_file(dir / "novel-text.txt", text);
  ASSERT_TRUE(run_batch({"--split", "-t", "Novel", "-o", "novel.txt", "novel-text.txt"}, in_dir(dir)).status.exited_with(0));

  Words check = {"--check"};
  std::string expected;
  for (int k = 1; std::filesystem::exists(dir / ("novel-" + std::to_string(k) + ".txt")); ++k) {
    const std::string name = "novel-" + std::to_string(k) + ".txt";
    const std::string title = "Novel " + std::to_string(k);
    // The title's line, three numbers' and the text's quotes and line end.
    const std::size_t text_size = std::filesystem::file_size(dir / name) - (title.size() + 4) - 3 * 3 - 4;
    check.push_back(name);
    expected += "'" + name + "': book record: title '" + title + "', intro none, style book, " +
                std::to_string(text_size) + " bytes of text\n";
  }
  ASSERT_GE(check.size(), 1 + 3u) << "three volumes at the least";

  const BatchRun run = run_batch(check, in_dir(dir));
  EXPECT_TRUE(run.status.exited_with(0)) << run.status << " " << run.err;
  EXPECT_EQ(run.out, expected);
}

// Each file by itself, in the order named: a line on standard output, or the
// failure line of its refusal on standard error; the next file follows.
TEST(RecordCheckE2e, OneLineForEachFileAndStatusOneWhenOneIsNoRecord) {
  ScratchDir dir("record-check-e2e");
  const std::string good = scratch::record("\"T\"", "0", "0", "1", "\" x\"");
  write_file(dir / "good.txt", good);
  write_file(dir / "edited.txt", good + "\n");
  write_file(dir / "new\nline.txt", good);
  std::filesystem::create_directory(dir / "folder");
  BatchOptions options = in_dir(dir);
  options.stdin_bytes = good;

  const BatchRun run = run_batch(
      {"--check", "good.txt", "missing.txt", "edited.txt", "folder", "-", "new\nline.txt", "/dev/zero"}, options);
  EXPECT_TRUE(run.status.exited_with(1)) << run.status;
  EXPECT_EQ(lines_of(run.out), (std::vector<std::string>{
                                   "'good.txt': book record: title 'T', intro none, style lyrical, 2 bytes of text",
                                   "'edited.txt': not a book record: line 5: bytes after the file's last CR LF",
                                   "'-': book record: title 'T', intro none, style lyrical, 2 bytes of text",
                                   "$'new\\nline.txt': book record: title 'T', intro none, style lyrical, 2 bytes of text",
                                   "'/dev/zero': not a book record: line 1: not a text item: no double quote begins it",
                               }));
  EXPECT_EQ(lines_of(run.err), (std::vector<std::string>{
                                   "mkbook: Error 53 at pgm-ctr: 559: 'missing.txt': file not found",
                                   "mkbook: Error 75 at pgm-ctr: 559: 'folder': access refused",
                               }));
  EXPECT_EQ(read_file(dir / "good.txt"), good);

  const BatchRun all_good = run_batch({"--check", "good.txt", "-"}, options);
  EXPECT_TRUE(all_good.status.exited_with(0)) << all_good.status;
}

// The reading never goes further than the longest record: a gigabyte, and
// data without end, are answered as soon as the last line runs past it.
TEST(RecordCheckE2e, AFileOfAnySizeIsAnsweredFromItsFirstBytes) {
  ScratchDir dir("record-check-e2e");
  const std::string to_line_5 = "\"T\"\r\n0\r\n0\r\n0\r\n\" ";
  write_file(dir / "huge.txt", to_line_5);
  std::filesystem::resize_file(dir / "huge.txt", std::uintmax_t{1} << 30);
  BatchOptions options = in_dir(dir);
  options.stdin_bytes = to_line_5 + std::string(1 << 20, 't');

  const BatchRun run = run_batch({"--check", "huge.txt", "-"}, options);
  EXPECT_TRUE(run.status.exited_with(1)) << run.status;
  EXPECT_EQ(run.out,
            "'huge.txt': not a book record: line 5: the text runs past 32750 bytes\n"
            "'-': not a book record: line 5: the text runs past 32750 bytes\n");
  EXPECT_EQ(run.err, "");
}

struct UsageCase {
  Words words;
  std::string first_line;
};

TEST(RecordCheckE2e, ACheckWithAnotherOptionOrNoRecordIsAUsageError) {
  const std::vector<UsageCase> cases = {
      {{"--check"}, "mkbook: --check names no record"},
      {{"--check", "-o", "out.txt", "book.txt"}, "mkbook: --check takes no other option: '-o'"},
      {{"book.txt", "--split", "--check"}, "mkbook: --check takes no other option: '--split'"},
      {{"--check", "book.txt", ""}, "mkbook: a record's name is empty"},
  };
  for (const auto& c : cases) {
    ScratchDir dir("record-check-e2e");
    const BatchRun run = run_batch(c.words, in_dir(dir));
    EXPECT_TRUE(run.status.exited_with(2)) << run.status;
    EXPECT_EQ(run.err, c.first_line + "\nTry 'mkbook --help'.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(dir.entries().empty());
  }
}

}  // namespace
