#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// A byte string; bytes pass through unchanged. std::string holds any byte,
// 00h included.
using Text = std::string;

// No text grows past this many bytes (failure 15).
inline constexpr std::size_t text_limit = 32750;

// The end mark: a text file's data end at it, and outside a text item it
// breaks a book record.
inline constexpr std::uint8_t end_mark = 0x1A;

}  // namespace base
