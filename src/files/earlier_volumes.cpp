#include "files/earlier_volumes.hpp"

#include "base/text.hpp"
#include "files/file_names.hpp"
#include "files/volume_names.hpp"
#include "host/os_calls.hpp"

namespace files {

namespace {

bool holds_an_earlier_file(Files& files, const base::Text& name, int text_handle) {
  if (name.size() > file_name_limit) return false;
  const OsOutcome outcome =
      files.gateway.run_os_request([&] { return host::regular_file_other_than(name.c_str(), text_handle); });
  return outcome.succeeded() && outcome.value == 1;
}

}  // namespace

EarlierVolumes left_from_an_earlier_book(Files& files, std::string_view output_name, unsigned volumes_written) {
  const OpenFile* text = files.find_open_file(text_file_number);
  const int text_handle = text != nullptr ? text->handle.get() : -1;
  EarlierVolumes earlier;
  const bool volumes_made = volumes_written > 1;
  if (volumes_made) earlier.output_name = holds_an_earlier_file(files, base::Text(output_name), text_handle);
  // Bounded by the files there are: the first number without one ends it.
  const unsigned after = volumes_made ? volumes_written + 1 : 1;
  unsigned next = after;
  while (holds_an_earlier_file(files, volume_name(output_name, next), text_handle)) ++next;
  if (next > after) {
    earlier.first = after;
    earlier.last = next - 1;
  }
  return earlier;
}

}  // namespace files
