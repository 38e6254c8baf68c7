// The block reader of disk files: where it reads from, past every 32-bit
// position.

#include "text/text_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "file_fixtures.hpp"

namespace {

// A sparse file that holds its only bytes on both sides of 4 GiB: its size
// is past 2^32, yet it takes no room on the disk.
TEST(BlockReader, ReadsOnPastFourGibibytes) {
  const fixtures::TempDir dir;
  constexpr std::int64_t four_gib = std::int64_t{1} << 32;
  const std::string around = "before|after,end\r\n";
  const int handle = ::open("big.txt", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(::pwrite(handle, around.data(), around.size(), four_gib - 7),
            static_cast<ssize_t>(around.size()));

  // The first block ends 57 bytes past 2^32; the next one starts there.
  text::BlockReader reader(handle, four_gib - 71);
  std::string read;
  // A reader that wrapped to the file's start would go on through 4 GiB of
  // holes: a few hundred bytes are all there is to read.
  while (read.size() < 1000 && !reader.data_ended()) {
    read += static_cast<char>(*reader.peek());
    reader.consume();
  }
  ::close(handle);
  EXPECT_EQ(read, std::string(64, '\0') + around);
}

}  // namespace
