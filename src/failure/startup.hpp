#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace failure {

// The program needs this much memory room above what it uses at start.
inline constexpr std::uint64_t memory_room_needed = 88528;

// The stack limit the program needs. The deepest runs, found by lowering the
// limit until six runs in a row still ended well, needed 120 KiB in the
// release and debug builds and 124 KiB under AddressSanitizer: the dialogue,
// where libtinfo takes about 100 KiB to read the terminal's entry. The
// command line needs 92 KiB (its echo buffer is 64 KiB). Runs that load the
// locale or unwind a failure go no deeper. The margin is for a signal's
// frame, a larger environment and another libtinfo.
inline constexpr std::uint64_t stack_limit_needed = 192 * 1024;

inline constexpr std::string_view requires_newer_system = "Requires DOS 2/3.XX";
inline constexpr std::string_view program_too_big = "Program too big";

// Writes a refusal to standard output, with no line break.
void print_startup_refusal(std::string_view refusal);

// The refusal for these facts, if any: "Requires DOS 2/3.XX" below kernel
// version 2, then "Program too big" when the memory room or the stack limit
// is short (none: no limit).
std::optional<std::string_view> startup_refusal(int kernel_major_version, std::optional<std::uint64_t> memory_room,
                                                std::optional<std::uint64_t> stack_limit);

// The room that the memory limits leave above what the program uses at
// start; none when even the reserve for the end of a run cannot be set
// aside, since then the heap cannot grow at all.
std::optional<std::uint64_t> memory_room_at_start();

}  // namespace failure
