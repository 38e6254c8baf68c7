#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace charset {

// Unicode's decomposition of a character, and whether it is a combining
// mark, as libunistring knows them. The library is opened the first time a
// character is asked about, so that a run that asks nothing loads nothing of
// it; where it cannot be opened, no character decomposes and none is a mark.
class UnicodeDecomposition {
 public:
  static constexpr std::size_t longest = 32;  // characters in a decomposition
  using Parts = std::array<char32_t, longest>;

  UnicodeDecomposition();
  ~UnicodeDecomposition();
  UnicodeDecomposition(const UnicodeDecomposition&) = delete;
  UnicodeDecomposition& operator=(const UnicodeDecomposition&) = delete;

  // The characters of its decomposition mapping, canonical or compatibility
  // (é: e and U+0301; …: three dots), one level deep; 0 when it has none.
  std::size_t decompose(char32_t character, Parts& parts);
  // True for a combining mark (general category M).
  bool is_mark(char32_t character);

 private:
  struct Library;
  // The library, once opened; none before, or where it cannot be had.
  const Library* library();

  std::unique_ptr<Library> library_;
  bool tried_ = false;
};

}  // namespace charset
