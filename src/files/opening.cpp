/*
 * Holds the steps that opens share: undoing a half-done open, recognising standard handles,
 * classifying what a handle reaches and refusing files already in use. The entry is in the list
 * before these steps run, so the checks against other files leave it out.
 */
#include "files/opening.hpp"

#include "files/os_request.hpp"
#include "host/name_targets.hpp"

namespace files {

// entry_ is null once the open has completed. Otherwise the entry is taken out and destroyed here,
// as the returned pointer is dropped.
HalfOpenEntry::~HalfOpenEntry() {
  if (entry_ != nullptr) files_.remove_open_file(*entry_);
}

std::optional<int> standard_handle_to_read(const PreparedName& prepared, NameOrigin origin) {
  if (names_standard_stream(prepared.name, origin)) return host::standard_input;
  return host::standard_handle_named(prepared.name.c_str());
}

void take_device_kind(OpenFile& entry, int handle) {
  // The request also fills entry.regular_file, which refuse_file_open_elsewhere relies on, so this
  // step has to come first.
  entry.file_type = static_cast<host::FileType>(
      entry.gateway.request_or_raise([&entry, handle] { return host::file_type(handle, entry.regular_file); }));
  entry.kind = entry.file_type == host::FileType::character_device ? Kind::character_device : Kind::disk_file;
}

void refuse_file_open_elsewhere(const Files& files, const OpenFile& entry) {
  if (!entry.regular_file) return;
  files.for_each_other_open_file(entry, [&](const OpenFile& other) {
    if (other.regular_file && other.regular_file->same_file_as(*entry.regular_file)) {
      base::raise_failure(base::already_open);
    }
  });
}

void refuse_file_echoed_into(const Files& files, OpenFile& entry, int handle) {
  // Without an echo handle there is nothing to compare, and no request is made.
  if (!files.echo_handle) return;
  if (entry.gateway.request_or_raise([&] { return host::same_file(handle, *files.echo_handle); }) != 0) {
    base::raise_failure(base::already_open);
  }
}

host::SerialPort open_serial_port(const Files& files, OpenFile& entry, const PreparedName& prepared,
                                  SerialOptions& options) {
  const auto parsed = parse_serial_options(std::string_view(prepared.upper_case).substr(device_name_length));
  if (!parsed) base::raise_failure(base::bad_file_name);
  options = *parsed;
  // entry.kind must already be set: it is compared with the other entries here and picks the
  // port's path below.
  if (files.kind_open_elsewhere(entry)) base::raise_failure(base::already_open);

  host::SerialPort port;
  const std::string& path = files.devices.serial_ports[static_cast<std::size_t>(device_index(entry.kind))];
  entry.gateway.request_or_raise(Target::serial_port, [&] { return port.open(path.c_str(), options.settings); });
  return port;
}

}  // namespace files
