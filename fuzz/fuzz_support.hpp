#pragma once

// What the fuzz targets share: a check that stops the run with a message.

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace fuzzing

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) ::fuzzing::check_failed(#condition, __FILE__, __LINE__);         \
  } while (false)
