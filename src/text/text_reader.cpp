#include "text/text_reader.hpp"

#include <algorithm>

#include "base/failure_state.hpp"
#include "files/os_request.hpp"
#include "host/serial_port.hpp"
#include "host/terminal_session.hpp"

namespace text {

namespace {
// The value of a request that went through; the failure of one refused is raised.
long request_or_raise(const files::OsOutcome& outcome) {
  if (!outcome.succeeded()) failure::raise_failure(outcome.failure);
  return outcome.value;
}
}  // namespace

failure::FailureNumber BlockReader::refill() {
  block_position_ += next_index_;
  next_index_ = 0;
  byte_count_ = 0;
  const std::int64_t ahead_end = ahead_position_ + static_cast<std::int64_t>(ahead_count_);
  if (block_position_ < ahead_position_ || block_position_ >= ahead_end) {
    if (const auto refused = read_ahead(); refused != failure::no_failure) return refused;
  }
  block_offset_ = static_cast<std::size_t>(block_position_ - ahead_position_);
  byte_count_ = static_cast<std::uint16_t>(std::min<std::size_t>(ahead_count_ - block_offset_, buffer_size));
  return failure::no_failure;
}

failure::FailureNumber BlockReader::read_ahead() {
  ahead_position_ = block_position_;
  ahead_count_ = 0;
  if (file_position_ != block_position_) {
    const auto positioned =
        files::run_os_request([&] { return host::seek_to(handle_, block_position_); });
    if (!positioned.succeeded()) return positioned.failure;
  }
  file_position_.reset();  // a refused read may have moved it
  if (reads_may_wait_) host::show_pending_output();
  const auto read = files::run_os_request(
      [&] { return host::read_bytes(handle_, ahead_.data(), ahead_.size()); });
  if (!read.succeeded()) return read.failure;
  ahead_count_ = static_cast<std::size_t>(read.value);
  file_position_ = block_position_ + read.value;
  return failure::no_failure;
}

std::span<const std::uint8_t> BlockReader::held_bytes() {
  if (next_index_ >= byte_count_) {
    if (const auto refused = refill(); refused != failure::no_failure) failure::raise_failure(refused);
  }
  return bytes_in_hand();
}

bool BlockReader::data_ended() {
  // Asked before every field: the block in hand answers without a call.
  if (next_index_ < byte_count_) return ahead_[block_offset_ + next_index_] == end_mark;
  const auto next = peek();
  return !next || *next == end_mark;
}

std::span<const std::uint8_t> DeviceReader::held_bytes() {
  if (!held_ && !ended_) {
    host::show_pending_output();  // the read may wait for the device
    std::uint8_t byte = 0;
    const long got =
        request_or_raise(files::run_os_request([&] { return host::read_bytes(handle_, &byte, 1); }));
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
  if (holds_byte()) return false;
  return !request_or_raise(files::run_os_request([&] { return host::byte_waiting(handle()); }));
}

}  // namespace text
