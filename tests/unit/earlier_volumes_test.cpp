// The files of an earlier book beside a split one: the volumes after this
// book's last up to the first name that holds no regular file, and the
// output name itself beside volumes; after one record, volumes 1, 2, ...
// The text file is never one, nor is anything but a regular file.

#include "files/earlier_volumes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_fixtures.hpp"
#include "text/text_collection.hpp"

namespace {

struct Found {
  bool output_name;
  unsigned first;
  unsigned last;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << (found.output_name ? "the output name, " : "") << "volumes " << found.first << " to " << found.last;
}

struct EarlierCase {
  std::string label;
  std::vector<std::string> files;  // each holding "old"
  unsigned volumes_written;
  Found found;
  std::vector<std::string> folders{};
  std::vector<std::string> fifos{};
  std::vector<std::pair<std::string, std::string>> links{};  // name, target
};

std::vector<std::string> volumes(unsigned first, unsigned last) {
  std::vector<std::string> names;
  for (unsigned k = first; k <= last; ++k) names.push_back("book-" + std::to_string(k) + ".txt");
  return names;
}

std::vector<std::string> with(std::vector<std::string> names, const std::string& name) {
  names.push_back(name);
  return names;
}

TEST(EarlierVolumes, AreTheVolumesAfterThisBookUpToTheFirstThatIsNoRegularFile) {
  const std::vector<EarlierCase> cases = {
      {"seven old volumes, three written", volumes(1, 7), 3, {false, 4, 7}},
      {"three old volumes, one record", volumes(1, 3), 1, {false, 1, 3}},
      {"an old record beside volumes", {"book.txt"}, 2, {true, 0, 0}},
      {"an old record and old volumes", with(volumes(1, 5), "book.txt"), 2, {true, 3, 5}},
      {"the one record again", {"book.txt"}, 1, {false, 0, 0}},
      {"the same volumes again", volumes(1, 3), 3, {false, 0, 0}},
      {"none", {}, 3, {false, 0, 0}},
      {"a missing volume ends them", {"book-4.txt", "book-6.txt"}, 3, {false, 4, 4}},
      {"a missing first volume", {"book-2.txt"}, 1, {false, 0, 0}},
      {"a folder ends them", {"book-5.txt"}, 3, {false, 0, 0}, {"book-4.txt"}},
      {"a FIFO ends them", {"book-5.txt"}, 3, {false, 0, 0}, {}, {"book-4.txt"}},
      {"a link to a regular file counts", {"elsewhere"}, 3, {false, 4, 4}, {}, {}, {{"book-4.txt", "elsewhere"}}},
      {"a dangling link is none", {}, 3, {false, 0, 0}, {}, {}, {{"book-4.txt", "missing"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fixtures::TempDir dir;
    for (const auto& name : c.files) fixtures::write_file(name, "old");
    for (const auto& name : c.folders) ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
    for (const auto& name : c.fifos) ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    for (const auto& [name, target] : c.links) ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    files::Files files;
    const files::EarlierVolumes found = files::left_from_an_earlier_book(files, "book.txt", c.volumes_written);
    EXPECT_EQ((Found{found.output_name, found.first, found.last}), c.found);
    for (const auto& name : c.files) EXPECT_EQ(fixtures::read_file(name), "old") << name;
  }
}

// The text a book is made from is not left from an earlier one, by whatever
// name it is reached.
TEST(EarlierVolumes, NeverHoldTheTextFile) {
  const fixtures::TempDir dir;
  fixtures::write_file("book.txt", "the text\r\n");
  ASSERT_EQ(::symlink("book.txt", "book-3.txt"), 0);
  fixtures::write_file("book-4.txt", "old");
  files::Files files;
  text::open_text_file(files, "book.txt", files::text_file_number, files::NameOrigin::command_line);
  const files::EarlierVolumes found = files::left_from_an_earlier_book(files, "book.txt", 2);
  text::close_text_file(files, files::text_file_number);
  EXPECT_FALSE(found.output_name);
  EXPECT_EQ(found.first, 0u);
}

// A volume name longer than a file name may be is never written, so nothing
// under it is a volume.
TEST(EarlierVolumes, EndAtANameLongerThanAFileName) {
  const fixtures::TempDir dir;
  const std::string folder(249, 'f');  // folder/b.txt: 255 bytes, its volumes 257
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  fixtures::write_file(folder + "/b-3.txt", "old");
  files::Files files;
  EXPECT_EQ(files::left_from_an_earlier_book(files, folder + "/b.txt", 2).count(), 0u);
}

}  // namespace
