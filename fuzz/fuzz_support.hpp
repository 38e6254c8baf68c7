#pragma once

// What the fuzz targets share: a check that stops the run with a message, and
// an in-memory console for code that prints.

#include <cstdio>
#include <cstdlib>

#include "base/keyboard.hpp"
#include "base/screen.hpp"
#include "console/console.hpp"

namespace fuzzing {

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

// A keyboard that no target expects to be asked.
class NoKeyboard final : public base::Keyboard {
 public:
  base::Key next_key() override { check_failed("no key is asked for", __FILE__, __LINE__); }
};

// An 80 x 25 screen in memory and no keys: enough for a failure report.
struct QuietConsole {
  base::Screen screen{base::Size{80, 25}};
  NoKeyboard keyboard;
  console::Console console{screen, keyboard};
};

}  // namespace fuzzing

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) ::fuzzing::check_failed(#condition, __FILE__, __LINE__);         \
  } while (false)
