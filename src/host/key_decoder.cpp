#include "host/key_decoder.hpp"

#include "host/glyphs.hpp"

namespace host {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t bs = 0x08;
constexpr std::uint8_t del = 0x7F;

// The byte classes of ESC [ sequences.
bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
// The byte that ends ESC O x and ESC [ [ x: any printable ASCII byte.
bool is_printable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// How many bytes a UTF-8 character with this lead byte has; 0 when the byte
// cannot start one (ASCII, a continuation byte, C0, C1, F5h-FFh).
std::uint8_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow `lead` as its first continuation byte. The narrow
// ranges shut out overlong forms (E0h, F0h), surrogates (EDh) and code
// points above U+10FFFF (F4h).
bool is_second_byte(std::uint8_t lead, std::uint8_t byte) {
  switch (lead) {
    case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
    case 0xED: return byte >= 0x80 && byte <= 0x9F;
    case 0xF0: return byte >= 0x90 && byte <= 0xBF;
    case 0xF4: return byte >= 0x80 && byte <= 0x8F;
    default: return byte >= 0x80 && byte <= 0xBF;
  }
}

}  // namespace

void KeyDecoder::push(std::uint8_t byte) {
  if (!continue_open(byte)) start(byte);
}

// Offers the byte to the open sequence or character. Returns true when the
// byte belongs to it; false when nothing is open, or when the byte breaks
// what was open (which is then emitted and closed), so that the caller
// decodes the byte afresh.
bool KeyDecoder::continue_open(std::uint8_t byte) {
  switch (open_) {
    case Open::nothing:
      return false;

    case Open::escape:
      if (byte == '[' || byte == 'O') {
        open_ = byte == '[' ? Open::csi : Open::ss3;
        after_escape_ = false;
        params_ = Params::none;
        intermediates_ = false;
      } else if (byte == esc) {
        open_ = Open::escape_escape;
      } else if (utf8_ && utf8_length(byte) != 0) {
        start_utf8_char(byte, true);
      } else {
        // Alt with a key: ESC and whatever single byte follows, controls and
        // bytes that are not UTF-8 included.
        emit(console::key_no_code);
        open_ = Open::nothing;
      }
      return true;

    case Open::escape_escape:
      // ESC ESC may be Alt with a key that sends its own sequence.
      if (byte == '[' || byte == 'O') {
        open_ = byte == '[' ? Open::csi : Open::ss3;
        after_escape_ = true;
        params_ = Params::none;
        intermediates_ = false;
        return true;
      }
      emit(console::key_no_code);
      open_ = Open::nothing;
      return false;

    case Open::csi:
      if (byte == '[' && params_ == Params::none && !intermediates_) {
        open_ = Open::linux_fkey;  // '[' straight after ESC [
        return true;
      }
      if (is_parameter(byte)) {
        params_ = params_ == Params::none && byte == '1' ? Params::one : Params::other;
        return true;
      }
      if (is_intermediate(byte)) {
        intermediates_ = true;
        return true;
      }
      if (is_final(byte)) {
        finish_csi(byte);
        return true;
      }
      emit(console::key_no_code);
      open_ = Open::nothing;
      return false;

    case Open::ss3:
    case Open::linux_fkey: {
      const bool left = open_ == Open::ss3 && byte == 'D' && !after_escape_;
      emit(left ? console::key_backspace : console::key_no_code);
      open_ = Open::nothing;
      return is_printable(byte);
    }

    case Open::utf8_char: {
      const bool belongs = utf8_read_ == 1 ? is_second_byte(utf8_bytes_[0], byte)
                                           : byte >= 0x80 && byte <= 0xBF;
      if (!belongs) {
        abandon_utf8_char();
        return false;
      }
      utf8_bytes_[utf8_read_++] = byte;
      if (utf8_read_ < utf8_length_) return true;

      char32_t character = utf8_bytes_[0] & (0x7F >> utf8_length_);
      for (std::uint8_t i = 1; i < utf8_length_; ++i) {
        character = (character << 6) | (utf8_bytes_[i] & 0x3Fu);
      }
      emit(after_escape_ ? console::key_no_code
                         : cp437_byte(character).value_or(console::key_no_code));
      open_ = Open::nothing;
      return true;
    }
  }
  return false;
}

// Decodes a byte with nothing open.
void KeyDecoder::start(std::uint8_t byte) {
  if (byte == esc) {
    open_ = Open::escape;
  } else if (byte == cr) {
    emit(console::key_enter);
  } else if (byte == del || byte == bs) {
    emit(console::key_backspace);
  } else if (utf8_ && utf8_length(byte) != 0) {
    start_utf8_char(byte, false);
  } else {
    emit(byte);  // NUL gives 0, which is also the key with no code
  }
}

void KeyDecoder::start_utf8_char(std::uint8_t lead, bool after_escape) {
  open_ = Open::utf8_char;
  after_escape_ = after_escape;
  utf8_bytes_[0] = lead;
  utf8_read_ = 1;
  utf8_length_ = utf8_length(lead);
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  const bool left = final_byte == 'D' && !after_escape_ && !intermediates_ &&
                    (params_ == Params::none || params_ == Params::one);
  emit(left ? console::key_backspace : console::key_no_code);
  open_ = Open::nothing;
}

// An incomplete character is not UTF-8: each of its bytes is a key of its
// own, unless ESC came first, when all of it is the one Alt key.
void KeyDecoder::abandon_utf8_char() {
  if (after_escape_) {
    emit(console::key_no_code);
  } else {
    for (std::uint8_t i = 0; i < utf8_read_; ++i) emit(utf8_bytes_[i]);
  }
  open_ = Open::nothing;
}

void KeyDecoder::expire() {
  switch (open_) {
    case Open::nothing:
      return;
    case Open::escape:
      emit(console::key_escape);
      break;
    case Open::escape_escape:
    case Open::csi:
    case Open::ss3:
    case Open::linux_fkey:
      emit(console::key_no_code);
      break;
    case Open::utf8_char:
      abandon_utf8_char();
      break;
  }
  open_ = Open::nothing;
}

bool KeyDecoder::waiting() const { return open_ != Open::nothing; }

std::optional<console::Key> KeyDecoder::next_key() {
  if (keys_.empty()) return std::nullopt;
  const console::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace host
