// The block reader of disk files: what it serves from its reads ahead, and
// where it reads from, past every 32-bit position.

#include "text/text_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "file_fixtures.hpp"
#include "files/os_request.hpp"

namespace {

// A file of a few reads ahead, of no round size, comes out byte for byte as
// it is held, the end mark included (the reader only looks at bytes): one
// seek to its start, then each read where the last one ended.
TEST(BlockReader, ServesTheFileAsItIsFromReadsAhead) {
  const fixtures::TempDir dir;
  std::string bytes;
  for (std::size_t i = 0; i < 2 * text::BlockReader::read_ahead_size + 1000; ++i) {
    bytes += static_cast<char>((i * 7 + i / 300) % 256);
  }
  fixtures::write_file("some.bin", bytes);
  const int handle = ::open("some.bin", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  files::Gateway gateway;
  text::BlockReader reader(gateway, handle);
  std::string read;
  for (auto next = reader.peek(); next; next = reader.peek()) {
    read += static_cast<char>(*next);
    reader.consume();
  }
  const unsigned requests = gateway.os_requests_made();
  ::close(handle);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(requests, 1U + 3U + 1U);  // the seek, three reads, the empty one
}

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
  ASSERT_EQ(::lseek(handle, four_gib - 71, SEEK_SET), four_gib - 71);
  files::Gateway gateway;
  text::BlockReader reader(gateway, handle, four_gib - 71);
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
