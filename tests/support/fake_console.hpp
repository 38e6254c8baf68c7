#pragma once

// In-process fakes of the console: a scripted keyboard and the screen held in
// memory, read back by row.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/keyboard.hpp"
#include "base/screen.hpp"
#include "console/console.hpp"

namespace fakes {

// Gives the script's bytes as keys, one byte a key. Past its end it reports a
// test failure and presses Enter, so that a run always comes to an end.
class ScriptedKeyboard final : public console::Keyboard {
 public:
  explicit ScriptedKeyboard(std::string keys = {}) : keys_(std::move(keys)) {}

  console::Key next_key() override {
    if (next_ >= keys_.size()) {
      ADD_FAILURE() << "the program asked for more keys than the script holds";
      return console::key_enter;
    }
    return static_cast<console::Key>(keys_[next_++]);
  }

  void add(std::string_view keys) { keys_ += keys; }
  [[nodiscard]] bool all_taken() const { return next_ == keys_.size(); }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// Answer lines as typed: each followed by Enter.
inline std::string typed_lines(std::initializer_list<std::string_view> lines) {
  std::string keys;
  for (const auto line : lines) {
    keys += line;
    keys += '\r';
  }
  return keys;
}

// An 80 x 25 console (or another size) with nothing attached to its screen.
struct FakeConsole {
  explicit FakeConsole(std::string keys = {}, console::Size size = {80, 25})
      : screen(size), keyboard(std::move(keys)) {}

  // The bytes of a row, trailing spaces dropped.
  [[nodiscard]] std::string row(int number) const {
    std::string text;
    for (int column = 1; column <= screen.size().columns; ++column) {
      text += static_cast<char>(screen.cell(number, column));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Rows 1 to the last row that holds anything.
  [[nodiscard]] std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int number = 1; number <= screen.size().rows; ++number) all.push_back(row(number));
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }

  console::Screen screen;
  ScriptedKeyboard keyboard;
  console::Console console{screen, keyboard};
};

}  // namespace fakes
