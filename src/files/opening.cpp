#include "files/opening.hpp"

#include "files/os_request.hpp"
#include "host/device_paths.hpp"

namespace files {

void fail_open(OpenFile& entry, failure::FailureNumber number) {
  remove_open_file(entry);
  failure::raise_failure(number);
}

void take_device_kind(OpenFile& entry, int handle) {
  const auto information = files::run_os_request([handle] { return host::device_information(handle); });
  if (!information.succeeded()) fail_open(entry, information.failure);
  entry.device_information = static_cast<std::uint16_t>(information.value);
  entry.kind = (information.value & host::device_bit) != 0 ? Kind::character_device : Kind::disk_file;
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
  const files::OsOutcome opened =
      files::run_os_request([&] { return port.open(path.c_str(), options.settings); });
  if (!opened.succeeded()) fail_open(entry, failure_of(opened.condition, Target::serial_port));
  return port;
}

}  // namespace files
