#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/failure_numbers.hpp"
#include "base/text.hpp"
#include "files/os_request.hpp"

namespace text {

using base::end_mark;

// Where the text file's bytes come from. A source holds some of them at a
// time: the field reader looks through the bytes held and consumes what it
// takes of them.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The unread bytes held, from the next one on, taking more when none is
  // held; empty when the data have ended. Consumes nothing.
  virtual std::span<const std::uint8_t> held_bytes() = 0;
  // Consumes the first `count` of the bytes held (1 up to all of them).
  virtual void consume(std::size_t count = 1) = 0;
  // The end-of-data test of this kind of source. Consumes nothing.
  virtual bool data_ended() = 0;
  // True for a device, whose next byte may not have come yet: the field
  // reader reads nothing past the comma, CR or closing quote that ends a field.
  [[nodiscard]] virtual bool is_device() const = 0;

  // The next unread byte, without consuming it; none when the data have ended.
  std::optional<std::uint8_t> peek() {
    const auto held = held_bytes();
    if (held.empty()) return std::nullopt;
    return held.front();
  }
};

// A disk file, a pipe, a FIFO or a socket, read in blocks of 128 bytes; one
// block is held at a time. The next unread byte lies at block_position +
// next_index. Positions are 64-bit: a file of any size is read to its end.
// The blocks are served from reads of up to 32 KiB ahead, which give the same
// bytes as a read of each block would; the file is positioned only where it
// does not stand at the read's start already (a read leaves it where the next
// one starts), so a stream, which cannot be positioned, is read in order.
class BlockReader final : public ByteSource {
 public:
  static constexpr std::uint16_t buffer_size = 128;
  static constexpr std::size_t read_ahead_size = 32768;

  // Reading starts at the file's beginning, where it is positioned first.
  BlockReader(files::Gateway& gateway, int handle) : gateway_(gateway), handle_(handle), block_position_(0) {}
  // Reading starts where the file stands, with no request to move it there.
  // A stream's reads may wait for its writer: what the program has drawn is
  // shown first.
  BlockReader(files::Gateway& gateway, int handle, std::int64_t stands_at, bool reads_may_wait = false)
      : gateway_(gateway),
        handle_(handle),
        reads_may_wait_(reads_may_wait),
        block_position_(stands_at),
        ahead_position_(stands_at),
        file_position_(stands_at) {}

  // Moves on to the next block (the first, at first): block_position +
  // next_index. Where the bytes read ahead end before it, the file is read
  // from there. A refused request is raised.
  void refill();

  // The rest of the block.
  std::span<const std::uint8_t> held_bytes() override;
  void consume(std::size_t count = 1) override { next_index_ = static_cast<std::uint16_t>(next_index_ + count); }
  bool data_ended() override;  // no byte left, or the end mark next
  [[nodiscard]] bool is_device() const override { return false; }

 private:
  void read_ahead();

  files::Gateway& gateway_;
  int handle_;
  bool reads_may_wait_ = false;
  std::int64_t block_position_;
  std::uint16_t next_index_ = 0;
  std::uint16_t byte_count_ = 0;
  // The last read: ahead_count_ bytes from ahead_position_ on, of which the
  // block is the part from block_offset_ on.
  std::array<std::uint8_t, read_ahead_size> ahead_;  // only the bytes read are ever looked at
  std::int64_t ahead_position_ = 0;
  std::size_t ahead_count_ = 0;
  std::size_t block_offset_ = 0;
  std::optional<std::int64_t> file_position_;  // where this reader's last read left the file
};

// A character device read through the file system: one byte at a
// time. A byte looked at is held until it is consumed, so none is lost. Its
// input has ended when a read gives no byte.
class DeviceReader : public ByteSource {
 public:
  DeviceReader(files::Gateway& gateway, int handle) : gateway_(gateway), handle_(handle) {}

  // The one byte looked at.
  std::span<const std::uint8_t> held_bytes() override;
  void consume(std::size_t /*count: the byte held*/ = 1) override { held_.reset(); }
  bool data_ended() override { return held_bytes().empty(); }
  [[nodiscard]] bool is_device() const override { return true; }

 protected:
  [[nodiscard]] bool holds_byte() const { return held_.has_value(); }
  [[nodiscard]] int handle() const { return handle_; }
  [[nodiscard]] files::Gateway& gateway() const { return gateway_; }

 private:
  files::Gateway& gateway_;
  int handle_;
  std::optional<std::uint8_t> held_;
  bool ended_ = false;
};

// A serial port: reading waits until a byte has arrived; the data have ended
// when no received byte is waiting.
class SerialReader final : public DeviceReader {
 public:
  using DeviceReader::DeviceReader;
  bool data_ended() override;
};

}  // namespace text
