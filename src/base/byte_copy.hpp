#pragma once

#include <algorithm>
#include <string_view>

namespace base {

// Copies the bytes to `out` and returns where they end there. One byte, a
// line feed or a one-byte field, the most common copy of all, is stored
// without a call.
inline char* copy_bytes(std::string_view bytes, char* out) {
  if (bytes.size() == 1) {
    *out = bytes.front();
    return out + 1;
  }
  return std::copy(bytes.begin(), bytes.end(), out);
}

}  // namespace base
