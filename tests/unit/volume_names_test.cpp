// Where a book's volumes go: numbered names, "-k" before the extension of
// the name's last part, for a name that is no file yet or a regular file;
// the output itself for standard output, devices, FIFOs and the paths
// through a process's descriptors; none for a directory.

#include "files/volume_names.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_fixtures.hpp"

#include <string>
#include <vector>

namespace {

struct NameCase {
  std::string output_name;
  unsigned number;
  std::string volume_name;
};

TEST(VolumeNames, PutTheNumberBeforeTheExtensionOfTheLastPart) {
  const std::vector<NameCase> cases = {
      {"book.txt", 1, "book-1.txt"},
      {"book.txt", 12, "book-12.txt"},
      {"untitled.txt", 2, "untitled-2.txt"},
      {"book", 1, "book-1"},
      {"book.tar.gz", 3, "book.tar-3.gz"},
      {"book.", 1, "book-1."},
      {".book", 1, ".book-1"},
      {".book.txt", 1, ".book-1.txt"},
      {"dir.d/book", 1, "dir.d/book-1"},
      {"dir.d/book.txt", 2, "dir.d/book-2.txt"},
      {"dir/.book", 1, "dir/.book-1"},
      {"./book", 1, "./book-1"},
      {"../a.b/c", 1, "../a.b/c-1"},
      {"/tmp/My Book.TXT", 4, "/tmp/My Book-4.TXT"},
      {"CONS", 1, "CONS-1"},
      {"-.txt", 1, "--1.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::volume_name(c.output_name, c.number), c.volume_name) << c.output_name << " " << c.number;
  }
}

struct TargetCase {
  std::string output_name;
  files::VolumeTarget target;
};

TEST(VolumeTargets, NumberOnlyNamesThatAreNoFileYetOrARegularFileNamedDirectly) {
  using enum files::VolumeTarget;
  const fixtures::TempDir dir;
  fixtures::write_file("book.txt", "x");
  ASSERT_EQ(::mkdir("books", 0700), 0);
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::symlink("book.txt", "link.txt"), 0);
  ASSERT_EQ(::symlink("/dev/stdout", "to-stdout"), 0);
  const std::vector<TargetCase> cases = {
      {"new.txt", numbered_names},
      {"book.txt", numbered_names},
      {"link.txt", numbered_names},  // a link of the user's to a regular file
      {"missing/book.txt", numbered_names},  // the open reports the missing folder
      {"-", the_output_itself},
      {"NULL:", the_output_itself},
      {"cons:", the_output_itself},
      {"COM1:9600,N,8,1", the_output_itself},
      {"/dev/null", the_output_itself},
      {"fifo", the_output_itself},
      {"/dev/stdout", the_output_itself},
      {"/dev/fd/1", the_output_itself},
      {"/proc/self/fd/2", the_output_itself},
      {"to-stdout", the_output_itself},
      {"books", a_directory},
      {"books/", a_directory},
      {"new/", a_directory},
      {".", a_directory},
  };
  // Standard output a regular file: through /dev/stdout it is still the
  // output itself, never a set of numbered names beside /dev/stdout.
  const int saved = ::dup(1);
  const int file = ::open("stdout.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  for (const auto& c : cases) EXPECT_EQ(files::volume_target(c.output_name), c.target) << c.output_name;
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
}

}  // namespace
