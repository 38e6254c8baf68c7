/*
 * Decides from the system's facts whether the program may start, and writes the refusal if not.
 */
#include "failure/startup.hpp"

#include "base/memory_reserve.hpp"
#include "host/os_calls.hpp"
#include "host/process_facts.hpp"

namespace failure {

std::optional<std::string_view> startup_refusal(int kernel_major_version, std::optional<std::uint64_t> memory_room,
                                                std::optional<std::uint64_t> stack_limit) {
  if (kernel_major_version < 2) return requires_newer_system;
  if (memory_room && *memory_room < memory_room_needed) return program_too_big;
  if (stack_limit && *stack_limit < stack_limit_needed) return program_too_big;
  return std::nullopt;
}

void print_startup_refusal(std::string_view refusal) {
  host::write_bytes(host::standard_output, refusal.data(), refusal.size(), nullptr);
}

std::optional<std::uint64_t> memory_room_at_start() {
  const auto room = host::memory_room();
  // The room is measured before the reserve is taken. A failed reserve gives 0, not none:
  // startup_refusal takes none as no limit, but 0 as too little.
  if (!base::set_aside_memory_reserve()) return 0;
  return room;
}

}  // namespace failure
