#include "files/opening.hpp"

#include <cerrno>

#include "failure/os_request.hpp"
#include "host/device_paths.hpp"

namespace files {

void fail_open(OpenFile& entry, failure::FailureNumber number) {
  remove_open_file(entry);
  failure::raise_failure(number);
}

void take_device_kind(OpenFile& entry, int handle) {
  const auto information = failure::run_os_request([handle] { return host::device_information(handle); });
  if (!information.succeeded()) fail_open(entry, information.failure);
  entry.device_information = static_cast<std::uint16_t>(information.value);
  entry.kind = (information.value & host::device_bit) != 0 ? Kind::character_device : Kind::disk_file;
}

void refuse_file_open_elsewhere(OpenFile& entry, int handle) {
  for_each_other_open_file(entry, [&](const OpenFile& other) {
    if (!other.handle.open()) return;
    const auto same = failure::run_os_request([&] { return host::same_file(handle, other.handle.get()); });
    if (!same.succeeded()) fail_open(entry, same.failure);
    if (same.value != 0) fail_open(entry, failure::already_open);
  });
}

host::SerialPort open_serial_port(OpenFile& entry, const PreparedName& prepared,
                                  SerialOptions& options) {
  const auto parsed = parse_serial_options(std::string_view(prepared.upper_case).substr(device_name_length));
  if (!parsed) fail_open(entry, failure::bad_file_name);
  options = *parsed;
  if (kind_open_elsewhere(entry)) fail_open(entry, failure::already_open);

  host::SerialPort port;
  const std::string& path =
      host::device_paths().serial_ports[static_cast<std::size_t>(device_index(entry.kind))];
  const failure::OsOutcome opened =
      failure::run_os_request([&] { return port.open(path.c_str(), options.settings); });
  if (!opened.succeeded()) {
    switch (opened.error) {
      case ENOENT: case ENXIO: case ENODEV: case EIO: case ENOTTY:
        fail_open(entry, failure::no_such_device);
      case EBUSY:
        fail_open(entry, failure::already_open);
      default:
        fail_open(entry, opened.failure);
    }
  }
  return port;
}

}  // namespace files
