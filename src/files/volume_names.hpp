#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.hpp"

namespace files {

// Where the volumes of a split book go: each under a name of its own beside
// where the one record would go, or all to the output itself, one after
// another. A directory takes none.
enum class VolumeTarget : std::uint8_t { numbered_names, the_output_itself, a_directory };

// Names are numbered only for a name that does not exist yet or that names a
// regular file directly; standard output ("-"), a named device, a device, a
// FIFO, a socket and any path through /dev/fd, /dev/stdout or /proc/self/fd
// take the volumes themselves.
VolumeTarget volume_target(std::string_view output_name);

// Volume k's name for the output name: "-k" before the extension of the
// name's last part ("book.txt" gives "book-1.txt", "book" gives "book-1"; a
// leading dot starts no extension).
base::Text volume_name(std::string_view output_name, unsigned number);

}  // namespace files
