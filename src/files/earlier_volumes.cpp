/*
 * Finds files of an earlier book beside the one just written by probing the output name and then
 * consecutive volume names. Each probe goes through the gateway and compares what it finds with
 * the open text file's identity.
 */
#include "files/earlier_volumes.hpp"

#include <optional>

#include "base/text.hpp"
#include "files/file_names.hpp"
#include "files/volume_names.hpp"
#include "host/os_calls.hpp"

namespace files {

namespace {

// The text file is known by the identity its open took.
bool holds_an_earlier_file(Files& files, const base::Text& name, const std::optional<host::RegularFile>& text) {
  // A name over the limit counts as no file before the system is asked, which also ends the walk
  // over the volumes.
  if (name.size() > file_name_limit) return false;
  std::optional<host::RegularFile> found;
  const OsOutcome outcome = files.gateway.run_os_request([&] { return host::file_type_at(name.c_str(), found); });
  return outcome.succeeded() && found && !(text && text->same_file_as(*found));
}

}  // namespace

EarlierVolumes left_from_an_earlier_book(Files& files, std::string_view output_name, unsigned volumes_written) {
  const OpenFile* text_entry = files.find_open_file(text_file_number);
  const std::optional<host::RegularFile> text = text_entry != nullptr ? text_entry->regular_file : std::nullopt;
  EarlierVolumes earlier;
  const bool volumes_made = volumes_written > 1;
  if (volumes_made) earlier.output_name = holds_an_earlier_file(files, base::Text(output_name), text);
  // Bounded by the files there are: the first number without one ends it.
  const unsigned after = volumes_made ? volumes_written + 1 : 1;
  unsigned next = after;
  while (holds_an_earlier_file(files, volume_name(output_name, next), text)) ++next;
  // After 3 volumes with 4 and 5 left over, next stops at 6: first is 4, last 5. If 4 is missing,
  // both stay 0.
  if (next > after) {
    earlier.first = after;
    earlier.last = next - 1;
  }
  return earlier;
}

}  // namespace files
