#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/text.hpp"
#include "base/text_conversion.hpp"
#include "charset/unicode_decomposition.hpp"

namespace charset {

// A text read as UTF-8 and put in ASCII, the same in every locale: a letter
// with marks as its base letter (é e, Å A), ß ss, æ ae, œ oe, ø o and the
// other letters that Unicode does not decompose as their Latin spellings,
// typographic quotes, dashes and the other spaces as their ASCII forms, and
// every compatibility form (the ellipsis, ligatures, a no-break space) as
// what it decomposes to; a byte-order mark (U+FEFF, wherever it stands) and
// the invisible formatting characters are dropped. A character with no
// ASCII form becomes one '?', as does each maximal ill-formed byte sequence
// (each byte that cannot start a character, and each start of a character
// that the next byte cuts short).
class AsciiText final : public base::TextConversion {
 public:
  AsciiText();
  ~AsciiText();
  AsciiText(const AsciiText&) = delete;
  AsciiText& operator=(const AsciiText&) = delete;

  std::string_view convert(std::string_view bytes) override;
  std::string_view finish() override;
  // A whole text in ASCII.
  base::Text whole(std::string_view text);
  // How many '?' the conversions have written.
  [[nodiscard]] std::size_t question_marks() const { return question_marks_; }

 private:
  struct Remembered;
  using Places = std::array<Remembered, 512>;
  Remembered& place_of(std::uint32_t sequence);
  std::size_t convert_run(std::string_view bytes, std::size_t at);
  void take_byte(std::uint8_t byte);
  void take_character(char32_t character);
  bool append_form(char32_t character, base::Text& ascii);
  void write_question_mark();
  // Where the next converted bytes go, with room for `count` of them.
  char* room_for(std::size_t count) {
    if (converted_size_ + count > converted_room_) make_room(count);
    return converted_.get() + converted_size_;
  }
  void make_room(std::size_t count);
  void put(std::string_view bytes);

  UnicodeDecomposition unicode_;
  // What the last call converted: the first converted_size_ bytes.
  std::unique_ptr<char[]> converted_;
  std::size_t converted_room_ = 0;
  std::size_t converted_size_ = 0;
  // The character being decoded across pieces: its bits so far, how many
  // continuation bytes it still needs, and the range the next one must lie in.
  char32_t character_ = 0;
  unsigned needed_ = 0;
  std::uint8_t lowest_ = 0x80;
  std::uint8_t highest_ = 0xBF;
  std::size_t question_marks_ = 0;
  // The forms found so far, by their UTF-8 sequences, in a table that leaves
  // room in the first-level cache for the bytes read; made when first needed.
  std::unique_ptr<Places> remembered_;
};

}  // namespace charset
