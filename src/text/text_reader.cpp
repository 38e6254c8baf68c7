/*
 * Serves unread bytes as spans over each reader's own storage, going to the system only when none
 * are held. A span is therefore good only until the reader consumes or takes more. Refused
 * requests are raised, so an empty span means the data have ended.
 */
#include "text/text_reader.hpp"

#include <algorithm>

#include "base/failure_state.hpp"
#include "files/os_request.hpp"
#include "host/serial_port.hpp"

namespace text {

void BlockReader::refill() {
  block_position_ += next_index_;
  next_index_ = 0;
  // Emptied before the read, so a refused one leaves no old bytes to serve and a retry starts at
  // the same position.
  byte_count_ = 0;
  const std::int64_t ahead_end = ahead_position_ + static_cast<std::int64_t>(ahead_count_);
  if (block_position_ < ahead_position_ || block_position_ >= ahead_end) {
    read_ahead();
  }
  block_offset_ = static_cast<std::size_t>(block_position_ - ahead_position_);
  // Of 300 bytes read ahead, the third block starts at 256 and holds 44.
  byte_count_ = static_cast<std::uint16_t>(std::min<std::size_t>(ahead_count_ - block_offset_, buffer_size));
}

void BlockReader::read_ahead() {
  ahead_position_ = block_position_;
  ahead_count_ = 0;
  // An unknown position equals no number, so the file is then positioned again.
  if (file_position_ != block_position_) {
    gateway_.request_or_raise([&] { return host::seek_to(handle_, block_position_); });
  }
  file_position_.reset();  // a refused read may have moved it
  const files::MayWait may_wait = reads_may_wait_ ? files::MayWait::yes : files::MayWait::no;
  const long read = gateway_.request_or_raise(
      [&] { return host::read_bytes(handle_, ahead_.data(), ahead_.size(), gateway_.waits(may_wait)); }, may_wait);
  ahead_count_ = static_cast<std::size_t>(read);
  file_position_ = block_position_ + read;
}

std::span<const std::uint8_t> BlockReader::held_bytes() {
  if (next_index_ >= byte_count_) refill();
  if (next_index_ >= byte_count_) return {};
  return std::span<const std::uint8_t>(ahead_).subspan(block_offset_ + next_index_,
                                                       static_cast<std::size_t>(byte_count_ - next_index_));
}

bool BlockReader::data_ended() {
  // Asked before every field: the block in hand answers without a call.
  if (next_index_ < byte_count_) return ahead_[block_offset_ + next_index_] == end_mark;
  const auto next = peek();
  return !next || *next == end_mark;
}

std::span<const std::uint8_t> DeviceReader::held_bytes() {
  if (!held_ && !ended_) {
    std::uint8_t byte = 0;
    const long got =
        gateway_.request_or_raise([&] { return host::read_bytes(handle_, &byte, 1, gateway_.waits(files::MayWait::yes)); },
                                  files::MayWait::yes);
    // Remembered, so a device at its end is not read again.
    if (got == 0) {
      ended_ = true;
    } else {
      held_ = byte;
    }
  }
  if (!held_) return {};
  return {&*held_, 1};
}

bool SerialReader::data_ended() {
  // A byte looked at has already left the port, which no longer counts it as waiting.
  if (holds_byte()) return false;
  return gateway().request_or_raise([&] { return host::byte_waiting(handle()); }) == 0;
}

}  // namespace text
