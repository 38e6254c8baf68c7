#pragma once

#include <optional>

namespace host {

// What a name reaches before anything is opened, for the naming of a split
// book's volumes: nothing yet (or nothing that can be told: the open reports
// it), a regular file named directly, a directory (or a name that ends in
// '/'), or something else: a device, a FIFO, a socket, or any path through
// a process's descriptors (/dev/fd, /dev/stdout, /proc/self/fd), whatever
// those reach.
enum class NameTarget { nothing_yet, regular_file, directory, other };
NameTarget name_target(const char* path);

// The standard handle (0, 1 or 2) that a path names, however it is spelled
// on the way: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/<this process>/fd/N, a link to one of them. None for
// any other path, and for one whose folders cannot be resolved (its open
// reports why).
std::optional<int> standard_handle_named(const char* path);

}  // namespace host
