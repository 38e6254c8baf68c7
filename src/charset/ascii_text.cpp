#include "charset/ascii_text.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace charset {

namespace {

struct OwnForm {
  char32_t character;
  std::string_view ascii;
};

// The program's own forms, in the order of the characters: what Unicode gives
// no decomposition for (letters spelt out, punctuation as its ASCII
// look-alike, spaces, the invisible characters dropped), and the letters of
// Latin-1 with the no-break space and the ellipsis, which Western texts are
// full of, as their decompositions give them: a text of those opens no
// library.
constexpr OwnForm own_forms[] = {
    {0x00A0, " "},   {0x00AB, "\""},  {0x00AD, ""},    {0x00B4, "'"},   {0x00BB, "\""},  {0x00C0, "A"},
    {0x00C1, "A"},   {0x00C2, "A"},   {0x00C3, "A"},   {0x00C4, "A"},   {0x00C5, "A"},   {0x00C6, "AE"},
    {0x00C7, "C"},   {0x00C8, "E"},   {0x00C9, "E"},   {0x00CA, "E"},   {0x00CB, "E"},   {0x00CC, "I"},
    {0x00CD, "I"},   {0x00CE, "I"},   {0x00CF, "I"},   {0x00D0, "D"},   {0x00D1, "N"},   {0x00D2, "O"},
    {0x00D3, "O"},   {0x00D4, "O"},   {0x00D5, "O"},   {0x00D6, "O"},   {0x00D8, "O"},   {0x00D9, "U"},
    {0x00DA, "U"},   {0x00DB, "U"},   {0x00DC, "U"},   {0x00DD, "Y"},   {0x00DE, "TH"},  {0x00DF, "ss"},
    {0x00E0, "a"},   {0x00E1, "a"},   {0x00E2, "a"},   {0x00E3, "a"},   {0x00E4, "a"},   {0x00E5, "a"},
    {0x00E6, "ae"},  {0x00E7, "c"},   {0x00E8, "e"},   {0x00E9, "e"},   {0x00EA, "e"},   {0x00EB, "e"},
    {0x00EC, "i"},   {0x00ED, "i"},   {0x00EE, "i"},   {0x00EF, "i"},   {0x00F0, "d"},   {0x00F1, "n"},
    {0x00F2, "o"},   {0x00F3, "o"},   {0x00F4, "o"},   {0x00F5, "o"},   {0x00F6, "o"},   {0x00F8, "o"},
    {0x00F9, "u"},   {0x00FA, "u"},   {0x00FB, "u"},   {0x00FC, "u"},   {0x00FD, "y"},   {0x00FE, "th"},
    {0x00FF, "y"},   {0x0110, "D"},   {0x0111, "d"},   {0x0126, "H"},   {0x0127, "h"},   {0x0131, "i"},
    {0x0141, "L"},   {0x0142, "l"},   {0x0152, "OE"},  {0x0153, "oe"},  {0x0166, "T"},   {0x0167, "t"},
    {0x02BC, "'"},   {0x1680, " "},   {0x1E9E, "SS"},  {0x200B, ""},    {0x200C, ""},    {0x200D, ""},
    {0x200E, ""},    {0x200F, ""},    {0x2010, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},   {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},  {0x2026, "..."}, {0x2028, " "},   {0x2029, " "},
    {0x2032, "'"},   {0x2033, "\""},  {0x2039, "'"},   {0x203A, "'"},   {0x2043, "-"},   {0x2044, "/"},
    {0x2060, ""},    {0x2212, "-"},   {0xFEFF, ""},
};

static_assert(std::is_sorted(std::begin(own_forms), std::end(own_forms),
                             [](const OwnForm& a, const OwnForm& b) { return a.character < b.character; }));

std::optional<std::string_view> own_form(char32_t character) {
  const auto found = std::lower_bound(std::begin(own_forms), std::end(own_forms), character,
                                      [](const OwnForm& form, char32_t c) { return form.character < c; });
  if (found == std::end(own_forms) || found->character != character) return std::nullopt;
  return found->ascii;
}

constexpr std::uint64_t high_bits = 0x8080808080808080U;

// The place of the first byte with its high bit set, in eight bytes that
// hold one; 8 when none does.
std::size_t first_high(std::uint64_t eight) {
  const std::uint64_t high = eight & high_bits;
  const int bit = std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
  return static_cast<std::size_t>(bit) / 8;
}

// The fewer than eight bytes from `at` to the end, copied to `out` up to the
// first beyond ASCII; returns how many. The eight bytes that end the piece
// are looked at when it holds as many, shifted so that the first is at `at`.
std::size_t copy_last_ascii(std::string_view bytes, std::size_t at, char* out) {
  const std::size_t left = bytes.size() - at;
  if (std::endian::native == std::endian::little && bytes.size() >= sizeof(std::uint64_t)) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes.data() + bytes.size() - sizeof eight, sizeof eight);
    eight = left == 0 ? 0 : eight >> (8 * (sizeof eight - left));
    std::memcpy(out, &eight, sizeof eight);
    return std::min(first_high(eight), left);
  }
  std::size_t ascii = 0;
  for (; ascii < left && static_cast<signed char>(bytes[at + ascii]) >= 0; ++ascii) out[ascii] = bytes[at + ascii];
  return ascii;
}

// The length of a UTF-8 sequence by its first byte's top five bits; 0 for a
// byte that starts none. Whether the sequence is well formed is told apart:
// only a well-formed one is ever remembered.
constexpr std::array<std::uint8_t, 32> sequence_lengths = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 3, 3, 4, 0};

// A sequence's bytes as one number, the first in the lowest bits.
std::uint32_t sequence_key(const char* bytes, std::size_t length) {
  std::uint32_t key = 0;
  for (std::size_t i = length; i-- > 0;) key = key << 8 | static_cast<unsigned char>(bytes[i]);
  return key;
}

// The same for four bytes held, of which the sequence is the first `length`.
std::uint32_t sequence_key_of_four(const char* bytes, std::size_t length) {
  std::uint32_t four;
  std::memcpy(&four, bytes, sizeof four);
  if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
  constexpr std::array<std::uint32_t, 5> masks = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
  return four & masks[length];
}

// The UTF-8 sequence of a character, as sequence_key gives it.
std::uint32_t key_of(char32_t character) {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
  const auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
  if (character < 0x800) {
    bytes = {byte(0xC0 | character >> 6), byte(0x80 | (character & 0x3F))};
    length = 2;
  } else if (character < 0x10000) {
    bytes = {byte(0xE0 | character >> 12), byte(0x80 | (character >> 6 & 0x3F)), byte(0x80 | (character & 0x3F))};
    length = 3;
  } else {
    bytes = {byte(0xF0 | character >> 18), byte(0x80 | (character >> 12 & 0x3F)), byte(0x80 | (character >> 6 & 0x3F)),
             byte(0x80 | (character & 0x3F))};
    length = 4;
  }
  return sequence_key(bytes.data(), length);
}

// The length of the well-formed UTF-8 sequence at `at` when it lies whole in
// the bytes, with its character; 0 for any other byte. E0h, EDh, F0h and F4h
// narrow the range of the byte after them, so that no overlong form,
// surrogate or value past U+10FFFF is read.
std::size_t whole_sequence(std::string_view bytes, std::size_t at, char32_t& character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const auto follows = [&](std::size_t i, unsigned lowest = 0x80, unsigned highest = 0xBF) {
    return at + i < bytes.size() && byte(i) >= lowest && byte(i) <= highest;
  };
  const unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
    character = (lead & 0x1FU) << 6 | (byte(1) & 0x3FU);
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF && follows(1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) &&
      follows(2)) {
    character = (lead & 0x0FU) << 12 | (byte(1) & 0x3FU) << 6 | (byte(2) & 0x3FU);
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4 && follows(1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) &&
      follows(2) && follows(3)) {
    character = (lead & 0x07U) << 18 | (byte(1) & 0x3FU) << 12 | (byte(2) & 0x3FU) << 6 | (byte(3) & 0x3FU);
    return 4;
  }
  return 0;
}

}  // namespace

// A character's form, found once and remembered under its UTF-8 sequence:
// copied as eight bytes (the form and its length after it), of which only
// the first `length` are the form; a character with none is a '?'.
struct AsciiText::Remembered {
  std::array<char, 7> ascii{};
  std::uint8_t length = 0;
  std::uint32_t sequence = 0;  // none: no well-formed sequence is 0
  std::uint8_t question_mark = 0;
};

AsciiText::AsciiText() = default;
AsciiText::~AsciiText() = default;

AsciiText::Remembered& AsciiText::place_of(std::uint32_t sequence) {
  // A multiplicative hash: its top bits, as many as the places need.
  constexpr int place_bits = std::countr_zero(std::tuple_size_v<Places>);
  return (*remembered_)[(sequence * 2654435761U) >> (32 - place_bits)];
}

// From `at` on, ASCII and the characters remembered, up to anything else or
// the end; returns where it stopped. ASCII is looked at and copied eight
// bytes at a time, a form as eight bytes, what is copied past the end
// overwritten after; the place and the count are kept in locals, which a
// store of a byte could otherwise change.
[[gnu::always_inline]] inline std::size_t AsciiText::convert_run(std::string_view bytes, std::size_t at) {
  // A form remembered is at most 7 bytes, of a sequence of at least 2: four
  // times the bytes left, and the slack of a last eight-byte copy, always do.
  constexpr std::size_t slack = 2 * sizeof(std::uint64_t);
  static_assert(sizeof(Remembered::ascii) <= 4 * 2);
  char* out = room_for(4 * (bytes.size() - at) + slack);
  std::size_t question_marks = 0;
  while (at < bytes.size()) {
    std::size_t ascii = sizeof(std::uint64_t);
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += ascii, out += ascii) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes.data() + at, sizeof eight);
      std::memcpy(out, &eight, sizeof eight);
      ascii = first_high(eight);
      if (ascii < sizeof eight) break;
    }
    if (ascii == sizeof(std::uint64_t)) ascii = copy_last_ascii(bytes, at, out);
    at += ascii;
    out += ascii;
    if (at == bytes.size()) break;
    const std::size_t length = sequence_lengths[static_cast<unsigned char>(bytes[at]) >> 3];
    if (length == 0 || at + length > bytes.size()) break;
    const std::uint32_t sequence = at + sizeof(std::uint32_t) <= bytes.size()
                                       ? sequence_key_of_four(bytes.data() + at, length)
                                       : sequence_key(bytes.data() + at, length);
    const Remembered& place = place_of(sequence);
    if (place.sequence != sequence) break;
    std::memcpy(out, place.ascii.data(), sizeof(std::uint64_t));
    out += place.length;
    question_marks += place.question_mark;
    at += length;
  }
  converted_size_ = static_cast<std::size_t>(out - converted_.get());
  question_marks_ += question_marks;
  return at;
}

std::string_view AsciiText::convert(std::string_view bytes) {
  if (!remembered_) remembered_ = std::make_unique<Places>();
  converted_size_ = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (needed_ == 0) {
      at = convert_run(bytes, at);
      if (at == bytes.size()) break;
    }
    // What the run leaves: a character not yet remembered, a byte sequence
    // that is not UTF-8 or that the piece cuts, or the rest of one it cut.
    char32_t character = 0;
    if (const std::size_t length = needed_ == 0 ? whole_sequence(bytes, at, character) : 0; length > 0) {
      take_character(character);
      at += length;
    } else {
      take_byte(static_cast<std::uint8_t>(bytes[at++]));
    }
  }
  return {converted_.get(), converted_size_};
}

std::string_view AsciiText::finish() {
  converted_size_ = 0;
  if (needed_ == 0) return {};
  needed_ = 0;
  write_question_mark();
  return {converted_.get(), converted_size_};
}

base::Text AsciiText::whole(std::string_view text) {
  base::Text ascii(convert(text));
  ascii += finish();
  return ascii;
}

// A byte of a character that a piece's end, or a byte that cannot follow,
// cuts: decoded by the same table as a whole sequence.
void AsciiText::take_byte(std::uint8_t byte) {
  if (needed_ > 0) {
    if (byte >= lowest_ && byte <= highest_) {
      character_ = character_ << 6 | (byte & 0x3FU);
      lowest_ = 0x80;
      highest_ = 0xBF;
      if (--needed_ == 0) take_character(character_);
      return;
    }
    needed_ = 0;
    write_question_mark();  // the character cut short; the byte starts anew
  }
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (byte < 0x80) {
    const char ascii = static_cast<char>(byte);
    put({&ascii, 1});
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    character_ = byte & 0x1FU;
    needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    character_ = byte & 0x0FU;
    needed_ = 2;
    lowest_ = byte == 0xE0 ? 0xA0 : 0x80;
    highest_ = byte == 0xED ? 0x9F : 0xBF;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    character_ = byte & 0x07U;
    needed_ = 3;
    lowest_ = byte == 0xF0 ? 0x90 : 0x80;
    highest_ = byte == 0xF4 ? 0x8F : 0xBF;
  } else {
    write_question_mark();  // 80h-C1h, F5h-FFh start no character
  }
}

// A character the run did not find remembered: its form is found, written,
// and remembered in its place unless too long for it.
void AsciiText::take_character(char32_t character) {
  base::Text ascii;
  const bool found = append_form(character, ascii);
  if (found) {
    put(ascii);
  } else {
    write_question_mark();
  }
  const std::string_view form = found ? std::string_view(ascii) : "?";
  const std::uint32_t sequence = key_of(character);
  Remembered& place = place_of(sequence);
  if (form.size() > place.ascii.size()) return;
  place.sequence = sequence;
  place.length = static_cast<std::uint8_t>(form.size());
  place.question_mark = found ? 0 : 1;
  place.ascii = {};
  std::copy(form.begin(), form.end(), place.ascii.begin());
}

// The character's ASCII form: its own, or what its decomposition's parts
// give, a mark nothing; false when it has none.
bool AsciiText::append_form(char32_t character, base::Text& ascii) {
  if (character < 0x80) {
    ascii.push_back(static_cast<char>(character));
    return true;
  }
  if (const auto own = own_form(character)) {
    ascii += *own;
    return true;
  }
  UnicodeDecomposition::Parts parts;
  const std::size_t count = unicode_.decompose(character, parts);
  if (count == 0) return unicode_.is_mark(character);
  for (std::size_t i = 0; i < count; ++i) {
    if (!append_form(parts[i], ascii)) return false;
  }
  return true;
}

void AsciiText::write_question_mark() {
  put("?");
  ++question_marks_;
}

void AsciiText::make_room(std::size_t count) {
  const std::size_t room = std::max({2 * converted_room_, converted_size_ + count, std::size_t{512}});
  auto larger = std::make_unique_for_overwrite<char[]>(room);
  if (converted_size_ > 0) std::memcpy(larger.get(), converted_.get(), converted_size_);
  converted_ = std::move(larger);
  converted_room_ = room;
}

void AsciiText::put(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(room_for(bytes.size()), bytes.data(), bytes.size());
  converted_size_ += bytes.size();
}

}  // namespace charset
