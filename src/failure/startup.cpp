#include "failure/startup.hpp"

#include "host/os_calls.hpp"
#include "host/process_facts.hpp"

namespace failure {

std::optional<std::string_view> startup_refusal(int kernel_major_version,
                                                std::optional<std::uint64_t> memory_room) {
  if (kernel_major_version < 2) return requires_newer_system;
  if (memory_room && *memory_room < memory_room_needed) return program_too_big;
  return std::nullopt;
}

void print_startup_refusal(std::string_view refusal) {
  host::write_bytes(host::standard_output, refusal.data(), refusal.size());
}

bool check_startup() {
  const auto refusal = startup_refusal(host::kernel_major_version(), host::memory_room());
  if (!refusal) return true;
  print_startup_refusal(*refusal);
  return false;
}

}  // namespace failure
