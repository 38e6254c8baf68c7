#include "files/volume_names.hpp"

#include <string>

#include "files/file_names.hpp"
#include "host/name_targets.hpp"

namespace files {

namespace {

bool is_named_device(std::string_view name) {
  base::Text start(name.substr(0, device_name_length));
  for (char& byte : start) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte & ~0x20);
  }
  return named_device_kind(start).has_value();
}

}  // namespace

VolumeTarget volume_target(std::string_view output_name) {
  if (output_name == standard_stream_name || is_named_device(output_name)) return VolumeTarget::the_output_itself;
  switch (host::name_target(std::string(output_name).c_str())) {
    case host::NameTarget::nothing_yet:
    case host::NameTarget::regular_file:
      return VolumeTarget::numbered_names;
    case host::NameTarget::directory:
      return VolumeTarget::a_directory;
    case host::NameTarget::other:
      break;
  }
  return VolumeTarget::the_output_itself;
}

base::Text volume_name(std::string_view output_name, unsigned number) {
  const std::size_t last_part = output_name.rfind('/') + 1;  // 0 when there is no '/'
  std::size_t extension = output_name.rfind('.');
  if (extension == std::string_view::npos || extension <= last_part) extension = output_name.size();
  base::Text name(output_name.substr(0, extension));
  name += '-';
  name += std::to_string(number);
  name += output_name.substr(extension);
  return name;
}

}  // namespace files
