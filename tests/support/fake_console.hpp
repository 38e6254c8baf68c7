#pragma once

// In-process fakes of the console: a scripted keyboard and the screen held in
// memory, read back by row.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/keyboard.hpp"
#include "base/screen.hpp"
#include "console/console.hpp"

namespace fakes {

// Gives the script's bytes as keys, one byte a key. Past its end it reports a
// test failure and presses Enter, so that a run always comes to an end.
class ScriptedKeyboard final : public base::Keyboard {
 public:
  explicit ScriptedKeyboard(std::string keys = {}) : keys_(std::move(keys)) {}

  base::Key next_key() override {
    if (next_ >= keys_.size()) {
      ADD_FAILURE() << "the program asked for more keys than the script holds";
      return base::key_enter;
    }
    return static_cast<base::Key>(keys_[next_++]);
  }

  void add(std::string_view keys) { keys_ += keys; }
  [[nodiscard]] bool all_taken() const { return next_ == keys_.size(); }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// The bytes of a row of the screen, trailing spaces dropped.
inline std::string screen_row(const base::Screen& screen, int number) {
  std::string text(screen.row(number));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Rows 1 to the last row of the screen that holds anything.
inline std::vector<std::string> screen_rows(const base::Screen& screen) {
  std::vector<std::string> all;
  for (int number = 1; number <= screen.size().rows; ++number) all.push_back(screen_row(screen, number));
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

// An 80 x 25 console (or another size) with nothing attached to its screen.
struct FakeConsole {
  explicit FakeConsole(std::string keys = {}, base::Size size = {80, 25})
      : screen(size), keyboard(std::move(keys)) {}

  [[nodiscard]] std::string row(int number) const { return screen_row(screen, number); }
  [[nodiscard]] std::vector<std::string> rows() const { return screen_rows(screen); }

  base::Screen screen;
  ScriptedKeyboard keyboard;
  console::Console console{screen, keyboard};
};

}  // namespace fakes
