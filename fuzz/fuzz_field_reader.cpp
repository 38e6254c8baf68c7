// The field reader and the collected text, over a text file's bytes.
//
// The first byte chooses the source: bits 0-1 give 0 a disk file held in
// memory, 1 a character device held in memory, 2 or 3 a real file (a memory
// file opened by its /proc path through open_text_file, read in blocks of 128
// bytes); bits 2 and 3 both set, with at most 16 bytes following, repeat them
// until they are over 33000 bytes long, so that fields and the collected text
// can pass the text limit (slow runs: the short patterns keep them few); bits
// 4-7 give a disk file in memory its blocks, of 1 to 16 bytes (a device holds
// one byte); bit 2 leaves the fields without bytes from memory untold, as a
// book made without questions does. The other bytes are the file.
//
// The program's loop runs as the main sequence runs it: while the data have
// not ended, read a field (and those that start in the bytes held after it),
// each appended to the collected text (one space at first) as it ends, a
// field no longer than the text limit. A failure ends the program, which here
// means the FailureRaised that the harness catches as the program's entry
// would. Checks:
//   - each end-of-data test, field and failure is what a second field reader
//     written here from the field rules gives, and each read leaves the
//     source at the same byte;
//   - the only failures are 62 (no data left) and 15 (past the text limit);
//   - each read consumes at least one byte or fails, so reading ends; a byte
//     is consumed only after it was looked at, and no more than were held;
//   - no field exceeds 32750 bytes, nor the collected text; the fields
//     together hold no more bytes than the file.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/failure_numbers.hpp"
#include "base/failure_state.hpp"
#include "base/text.hpp"
#include "files/open_files.hpp"
#include "fuzz_support.hpp"
#include "text/field_reader.hpp"
#include "text/text_collection.hpp"
#include "text/text_reader.hpp"

namespace {

constexpr std::uint8_t end_mark = 0x1A;

class MemorySource final : public text::ByteSource {
 public:
  MemorySource(std::string_view bytes, bool device, std::size_t block_size)
      : bytes_(bytes), device_(device), block_size_(device ? 1 : block_size) {}

  std::span<const std::uint8_t> held_bytes() override {
    const std::size_t block_end = std::min(bytes_.size(), (next_ / block_size_ + 1) * block_size_);
    held_ = block_end - next_;
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()) + next_, held_};
  }
  void consume(std::size_t count) override {
    FUZZ_CHECK(count >= 1 && count <= held_);
    held_ = 0;
    next_ += count;
  }
  bool data_ended() override {
    return next_ == bytes_.size() || (!device_ && static_cast<std::uint8_t>(bytes_[next_]) == end_mark);
  }
  [[nodiscard]] bool is_device() const override { return device_; }
  [[nodiscard]] std::size_t next() const { return next_; }

 private:
  std::string_view bytes_;
  bool device_;
  std::size_t block_size_;
  std::size_t next_ = 0;
  std::size_t held_ = 0;  // what the last look showed
};

// The field rules, read straight off an array.
class ReferenceReader {
 public:
  ReferenceReader(std::string_view bytes, bool device) : s_(bytes), device_(device) {}

  [[nodiscard]] bool at_end() const { return i_ == s_.size() || (!device_ && byte(i_) == end_mark); }

  // The next field, or the failure number of the read.
  base::FailureNumber read(std::string& field) {
    field.clear();
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    if (i_ == s_.size() || byte(i_) == end_mark) return base::no_data_left;
    if (s_[i_] == '"') {
      const std::size_t close = s_.find('"', i_ + 1);
      if (close == std::string_view::npos) {
        field = s_.substr(i_ + 1);
        i_ = s_.size();
      } else {
        field = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        if (!device_) {
          while (i_ < s_.size() && (s_[i_] == '\n' || s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
          if (i_ < s_.size() && s_[i_] == ',') {
            ++i_;
          } else if (i_ < s_.size() && s_[i_] == '\r') {
            ++i_;
            if (i_ < s_.size() && s_[i_] == '\n') ++i_;
          }
        }
      }
    } else {
      while (i_ < s_.size()) {
        const char c = s_[i_];
        if (c == ',') {
          ++i_;
          break;
        }
        if (c == '\r') {
          ++i_;
          if (!device_ && i_ < s_.size() && s_[i_] == '\n') ++i_;
          break;
        }
        if (byte(i_) == end_mark) break;
        if (c != '\n' && c != '\t') field += c;
        ++i_;
      }
    }
    return field.size() > base::text_limit ? base::text_too_long : base::no_failure;
  }

  [[nodiscard]] std::size_t next() const { return i_; }

 private:
  [[nodiscard]] std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(s_[i]); }

  std::string_view s_;
  bool device_;
  std::size_t i_ = 0;
};

// The end of the program, as its entry sees it: the failure number reported.
base::FailureNumber ended_with() {
  return static_cast<base::FailureNumber>(base::failure_state().failure_number);
}

// The fields of one read as they end, each checked against the reference's
// next field, then appended to the collected text (one space at first).
class CheckedFields final : public text::FieldSink {
 public:
  CheckedFields(ReferenceReader& reference, bool tell_empty) : reference_(reference), tell_empty_(tell_empty) {}

  void take(std::string_view bytes) override { text::append_field(field_, bytes); }
  void end_field() override {
    std::string expected;
    FUZZ_CHECK(next_told(expected) == base::no_failure);
    FUZZ_CHECK(field_ == expected);
    FUZZ_CHECK(field_.size() <= base::text_limit);
    field_bytes += field_.size();
    overflows = collected.size() + field_.size() > base::text_limit;
    text::append_field(collected, field_);
    FUZZ_CHECK(!overflows);
    FUZZ_CHECK(collected.size() <= base::text_limit);
    field_.clear();
  }

  [[nodiscard]] bool takes_empty_fields() const override { return tell_empty_; }

  // The reference's next field that the reader tells of, or its failure.
  base::FailureNumber next_told(std::string& expected) {
    base::FailureNumber read = reference_.read(expected);
    while (!tell_empty_ && read == base::no_failure && expected.empty()) read = reference_.read(expected);
    return read;
  }
  // Takes the reference past the fields without bytes that the reader passed
  // over untold, up to where the source stands.
  void pass_untold(std::size_t source_next) {
    std::string expected;
    while (!tell_empty_ && reference_.next() < source_next) {
      FUZZ_CHECK(reference_.read(expected) == base::no_failure);
      FUZZ_CHECK(expected.empty());
    }
  }

  base::Text collected = " ";
  std::size_t field_bytes = 0;
  bool overflows = false;  // the field last ended does not fit the collected text

 private:
  ReferenceReader& reference_;
  bool tell_empty_;
  base::Text field_;
};

// Runs the reading loop over `source` (the memory sources) or over file 1.
void collect(files::Files& files, std::string_view bytes, MemorySource* source, bool tell_empty) {
  const bool device = source != nullptr && source->is_device();
  ReferenceReader reference(bytes, device);
  CheckedFields fields(reference, tell_empty);
  for (std::size_t reads = 0;; ++reads) {
    FUZZ_CHECK(reads <= bytes.size());  // each read takes a byte at least
    const bool ended = source != nullptr ? source->data_ended() : text::text_at_end(files, files::text_file_number);
    FUZZ_CHECK(ended == reference.at_end());
    if (ended) return;

    const std::size_t before = source != nullptr ? source->next() : 0;
    try {
      if (source != nullptr) {
        text::read_field(*source, fields);
      } else {
        text::read_field(files, files::text_file_number, fields);
      }
    } catch (const base::FailureRaised&) {
      FUZZ_CHECK(ended_with() == base::no_data_left || ended_with() == base::text_too_long);
      if (fields.overflows) {
        FUZZ_CHECK(ended_with() == base::text_too_long);
      } else {
        std::string expected;
        FUZZ_CHECK(ended_with() == fields.next_told(expected));
      }
      return;
    }
    if (source != nullptr) {
      FUZZ_CHECK(source->next() > before);
      fields.pass_untold(source->next());
      FUZZ_CHECK(source->next() == reference.next());
    }
    FUZZ_CHECK(fields.field_bytes <= bytes.size());
  }
}

void collect_from_file(files::Files& files, std::string_view bytes) {
  const int memory_file = ::memfd_create("fuzz_field_reader", MFD_CLOEXEC);
  FUZZ_CHECK(memory_file >= 0);
  FUZZ_CHECK(::write(memory_file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  const std::string name = "/proc/self/fd/" + std::to_string(memory_file);
  bool opened = false;
  try {
    text::open_text_file(files, name, files::text_file_number);
    opened = true;
  } catch (const base::FailureRaised&) {
    fuzzing::check_failed("the memory file opens", __FILE__, __LINE__);
  }
  if (opened) {
    collect(files, bytes, nullptr, true);
    try {
      text::close_text_file(files, files::text_file_number);  // as program end would, after a failure too
    } catch (const base::FailureRaised&) {
      fuzzing::check_failed("the memory file closes", __FILE__, __LINE__);
    }
  }
  ::close(memory_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t setting = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((setting & 0x0C) == 0x0C && !bytes.empty() && bytes.size() <= 16) {
    const std::string once = bytes;
    while (bytes.size() <= 33000) bytes += once;
  }

  files::Files files;
  base::reset_failure_state();
  switch (setting & 3) {
    case 0:
    case 1: {
      MemorySource source(bytes, (setting & 3) == 1, static_cast<std::size_t>(setting >> 4) + 1);
      collect(files, bytes, &source, (setting & 0x04) == 0);
      break;
    }
    default:
      collect_from_file(files, bytes);
      break;
  }
  base::reset_failure_state();
  files.release_remaining_files();
  return 0;
}
