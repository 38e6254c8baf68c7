#include "main/failure_line.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_state.hpp"
#include "charset/shell_quoting.hpp"
#include "failure/failure_explanations.hpp"
#include "failure/failure_report.hpp"
#include "host/os_calls.hpp"
#include "main/call_sites.hpp"

namespace main_sequence {

namespace {

bool is_record_site(base::CallSite site) {
  using namespace call_sites;
  if (site == create_record_file || site == close_record_file) return true;
  for (const RecordLine& line : {title_line, intro_program_name_line, intro_choice_line, first_zero_line,
                                 second_zero_line, style_choice_line, collected_text_line}) {
    if (site == line.item || site == line.line_end || site == line.test) return true;
  }
  return false;
}

bool is_text_site(base::CallSite site) {
  using namespace call_sites;
  return site == open_text_file || site == test_text_end || site == read_next_field || site == append_field ||
         site == close_text_file;
}

// The name of the file whose call failed, its bytes quoted as a shell takes
// them.
std::optional<std::string> file_involved(const Book& book, base::CallSite site) {
  const base::Text* name = is_text_site(site) ? &book.text_file_name
                           : is_record_site(site) ? &book.record_name
                                                  : nullptr;
  if (name == nullptr) return std::nullopt;
  try {
    return charset::quoted_for_diagnostic(*name);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the report goes out all the same, without the name
  }
}

// A line of bounded length; what does not fit before its end is left out.
class Line {
 public:
  void add(std::string_view text) {
    const std::size_t room = std::min(text.size(), bytes_.size() - 1 - length_);
    std::memcpy(bytes_.data() + length_, text.data(), room);
    length_ += room;
  }
  void write(host::SignalHandling& signals) {
    bytes_[length_++] = '\n';
    host::write_bytes(host::standard_error, bytes_.data(), length_, &signals);
  }

 private:
  // Room for the longest name with every byte escaped (four bytes each).
  std::array<char, 2048> bytes_;  // only the first length_ bytes are ever read
  std::size_t length_ = 0;
};

}  // namespace

void write_failure_line(const Book& book, host::SignalHandling& signals) {
  const base::FailureState& state = base::failure_state();
  Line line;
  line.add("mkbook: ");
  line.add(failure::FailureReportText().text());
  if (const auto name = file_involved(book, state.failure_position)) {
    line.add(": ");
    line.add(*name);
  }
  line.add(": ");
  line.add(failure::explain_failure(static_cast<base::FailureNumber>(state.failure_number)));
  line.write(signals);
}

}  // namespace main_sequence
