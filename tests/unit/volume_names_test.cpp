// The names of a book's volumes: "-k" before the extension of the name's last
// part; standard output and named devices keep their name.

#include "files/volume_names.hpp"

#include <gtest/gtest.h>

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
      // Standard output and the named devices take every volume in turn.
      {"-", 1, "-"},
      {"-", 2, "-"},
      {"NULL:", 2, "NULL:"},
      {"cons:", 1, "cons:"},
      {"lpt1:abc", 2, "lpt1:abc"},
      {"COM1:9600,N,8,1", 2, "COM1:9600,N,8,1"},
      // Without its colon a device name is a file's.
      {"CONS", 1, "CONS-1"},
      {"-.txt", 1, "--1.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::volume_name(c.output_name, c.number), c.volume_name) << c.output_name << " " << c.number;
  }
}

}  // namespace
