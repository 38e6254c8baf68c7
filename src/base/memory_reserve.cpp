#include "base/memory_reserve.hpp"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace base {

namespace {

// Two exceptions in flight and a file name take about 1.5 KiB.
constexpr std::size_t reserve_size = 16 * 1024;

struct FreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};
std::unique_ptr<void, FreeMemory> reserve;

// The allocation that failed is not retried: the run ends with failure 7,
// and its end takes what it needs from the reserve.
void release_and_throw() {
  release_memory_reserve();
  throw std::bad_alloc();
}

}  // namespace

bool set_aside_memory_reserve() {
  // malloc, not new: without memory, a std::bad_alloc could not be thrown.
  reserve.reset(std::malloc(reserve_size));
  if (!reserve) return false;
  std::set_new_handler(release_and_throw);
  return true;
}

void release_memory_reserve() { reserve.reset(); }

}  // namespace base
