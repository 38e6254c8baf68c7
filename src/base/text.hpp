#pragma once

#include <cstddef>
#include <string>

namespace base {

// A byte string; bytes pass through unchanged. std::string holds any byte,
// 00h included.
using Text = std::string;

// No text grows past this many bytes (failure 15).
inline constexpr std::size_t text_limit = 32750;

}  // namespace base
