#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// Both readings of an answer start by skipping spaces, tabs and line feeds.
inline std::size_t count_leading_blanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\n");
  return first == std::string_view::npos ? line.size() : first;
}

}  // namespace console
