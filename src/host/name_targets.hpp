#pragma once

namespace host {

// What a name reaches before anything is opened, for the naming of a split
// book's volumes: nothing yet (or nothing that can be told: the open reports
// it), a regular file named directly, a directory (or a name that ends in
// '/'), or something else: a device, a FIFO, a socket, or any path through
// a process's descriptors (/dev/fd, /dev/stdout, /proc/self/fd), whatever
// those reach.
enum class NameTarget { nothing_yet, regular_file, directory, other };
NameTarget name_target(const char* path);

}  // namespace host
