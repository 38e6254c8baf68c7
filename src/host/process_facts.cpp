#include "host/process_facts.hpp"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

struct Usage {
  std::uint64_t address_space = 0;  // bytes mapped
  std::uint64_t data = 0;           // bytes of data and stack
};

Usage usage_now() {
  Usage usage;
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return usage;
  unsigned long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
  if (std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text, &library, &data) == 6) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    usage = {size * page, data * page};
  }
  std::fclose(statm);
  return usage;
}

// The limit of a resource; none when it is not set.
std::optional<std::uint64_t> limit_of(int resource) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return limit.rlim_cur;
}

std::optional<std::uint64_t> room_under(std::optional<std::uint64_t> limit, std::uint64_t used) {
  if (!limit) return std::nullopt;
  return *limit > used ? *limit - used : 0;
}

}  // namespace

int kernel_major_version() {
  struct utsname names {};
  if (::uname(&names) != 0) return 0;
  return std::atoi(names.release);
}

std::optional<std::uint64_t> memory_room() {
  const auto address_limit = limit_of(RLIMIT_AS);
  const auto data_limit = limit_of(RLIMIT_DATA);
  // What the program uses is read only when there is a limit to hold it against.
  if (!address_limit && !data_limit) return std::nullopt;
  const Usage usage = usage_now();
  const auto address_room = room_under(address_limit, usage.address_space);
  const auto data_room = room_under(data_limit, usage.data);
  if (address_room && data_room) return std::min(*address_room, *data_room);
  return address_room ? address_room : data_room;
}

std::optional<std::uint64_t> stack_limit() { return limit_of(RLIMIT_STACK); }

}  // namespace host
