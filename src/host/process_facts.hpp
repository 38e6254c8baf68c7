#pragma once

#include <cstdint>
#include <optional>

namespace host {

// The kernel's major version (uname), 0 when it cannot be read.
int kernel_major_version();

// The room, in bytes, that the address-space and data limits leave above
// what the program uses now; none when neither limit is set.
std::optional<std::uint64_t> memory_room();

// The stack's limit in bytes; none when it is not set.
std::optional<std::uint64_t> stack_limit();

}  // namespace host
