#include "keys/key_decoder.hpp"

#include "charset/glyphs.hpp"

namespace keys {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;
constexpr std::uint8_t bs = 0x08;
constexpr std::uint8_t del = 0x7F;

// The byte classes of ESC [ sequences.
bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
// The byte that ends ESC O x and ESC [ [ x: any printable ASCII byte.
bool is_printable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }
bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool is_continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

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
  if (!take(byte)) take_idle(byte);
}

// Offers the byte to the open state's row. False when the byte is idle's:
// nothing was open, or the byte broke what was (which is then closed).
bool KeyDecoder::take(std::uint8_t byte) {
  switch (state_) {
    case State::idle: return false;
    case State::escape: return take_escape(byte);
    case State::escape_escape: return take_escape_escape(byte);
    case State::csi: return take_csi(byte);
    case State::ss3: return take_ss3(byte);
    case State::linux_fkey: return take_linux_fkey(byte);
    case State::mouse: take_mouse(byte); return true;
    case State::mouse_lead: return take_mouse_lead(byte);
    case State::utf8: return take_utf8(byte);
  }
  return true;
}

void KeyDecoder::take_idle(std::uint8_t byte) {
  if (byte == esc) {
    state_ = State::escape;
  } else if (byte == cr || (byte == lf && lf_is_enter_)) {
    emit(base::key_enter);
  } else if (byte == del || byte == bs) {
    emit(base::key_backspace);
  } else if (begins_utf8_char(byte)) {
    open_utf8_char(byte, false);
  } else {
    emit(byte);  // NUL gives 0, which is also the key with no code
  }
}

bool KeyDecoder::take_escape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    open_sequence(byte, false);
  } else if (byte == esc) {
    state_ = State::escape_escape;
  } else if (begins_utf8_char(byte)) {
    open_utf8_char(byte, true);
  } else {
    // Alt with a key: ESC and whatever single byte follows, controls and
    // bytes that are not UTF-8 included.
    close(base::key_no_code);
  }
  return true;
}

// ESC ESC may be Alt with a key that sends its own sequence.
bool KeyDecoder::take_escape_escape(std::uint8_t byte) {
  if (byte != '[' && byte != 'O') return break_off();
  open_sequence(byte, true);
  return true;
}

bool KeyDecoder::take_csi(std::uint8_t byte) {
  const bool first = params_length_ == 0 && !intermediates_;
  if (byte == '[' && first) {
    state_ = State::linux_fkey;
  } else if (is_parameter(byte)) {
    note_parameter(byte);
  } else if (is_intermediate(byte)) {
    intermediates_ = true;
  } else if (byte == 'M' && first) {
    // A mouse report in the oldest encoding: three raw coordinates follow.
    state_ = State::mouse;
    mouse_coordinates_left_ = 3;
  } else if (is_final(byte)) {
    finish_csi(byte);
  } else {
    return break_off();
  }
  return true;
}

bool KeyDecoder::take_ss3(std::uint8_t byte) {
  if (is_parameter(byte)) {
    note_parameter(byte);
  } else if (is_printable(byte)) {
    close(ss3_key(byte));
  } else {
    return break_off();
  }
  return true;
}

bool KeyDecoder::take_linux_fkey(std::uint8_t byte) {
  close(base::key_no_code);
  return is_printable(byte);
}

// A coordinate: any byte, or with mode 1005 a lead byte that its second
// byte may follow (the coordinates never need more than two).
void KeyDecoder::take_mouse(std::uint8_t byte) {
  --mouse_coordinates_left_;
  if (utf8_length(byte) == 2) {
    state_ = State::mouse_lead;
  } else if (mouse_coordinates_left_ == 0) {
    end_mouse_report();
  } else {
    state_ = State::mouse;
  }
}

// A byte after a lead that is no second byte is the next coordinate, or
// after the last one a key.
bool KeyDecoder::take_mouse_lead(std::uint8_t byte) {
  const bool second_byte = is_continuation(byte);
  if (mouse_coordinates_left_ == 0) {
    end_mouse_report();
    return second_byte;
  }
  if (second_byte) {
    state_ = State::mouse;
  } else {
    take_mouse(byte);
  }
  return true;
}

bool KeyDecoder::take_utf8(std::uint8_t byte) {
  const bool continues = utf8_read_ == 1 ? is_second_byte(utf8_bytes_[0], byte) : is_continuation(byte);
  if (!continues) {
    abandon_utf8_char();
    return false;
  }
  utf8_bytes_[utf8_read_++] = byte;
  if (utf8_read_ == utf8_length_) close(utf8_key());
  return true;
}

void KeyDecoder::expire() {
  switch (state_) {
    case State::idle: return;
    case State::escape: emit(base::key_escape); break;
    case State::utf8: abandon_utf8_char(); break;
    case State::mouse_lead:
      // Whole when only the last coordinate's second byte might have come.
      if (mouse_coordinates_left_ == 0) {
        end_mouse_report();
      } else {
        emit(base::key_no_code);
      }
      break;
    case State::escape_escape:
    case State::csi:
    case State::ss3:
    case State::linux_fkey:
    case State::mouse: emit(base::key_no_code); break;
  }
  state_ = State::idle;
}

std::optional<base::Key> KeyDecoder::next_key() {
  if (keys_.empty()) return std::nullopt;
  const base::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool KeyDecoder::begins_utf8_char(std::uint8_t byte) {
  if (utf8_length(byte) == 0) return false;
  if (!utf8_) utf8_ = ask_utf8_();
  return *utf8_;
}

void KeyDecoder::open_sequence(std::uint8_t introducer, bool alt) {
  state_ = introducer == '[' ? State::csi : State::ss3;
  alt_ = alt;
  params_length_ = 0;
  separators_ = 0;
  last_number_ = 0;
  only_numbers_ = true;
  intermediates_ = false;
}

void KeyDecoder::open_utf8_char(std::uint8_t lead, bool alt) {
  state_ = State::utf8;
  alt_ = alt;
  utf8_bytes_[0] = lead;
  utf8_read_ = 1;
  utf8_length_ = utf8_length(lead);
}

void KeyDecoder::note_parameter(std::uint8_t byte) {
  if (params_length_ < params_.size()) params_[params_length_] = byte;
  ++params_length_;
  if (byte == ';') {
    ++separators_;
    last_number_ = 0;
  } else if (is_digit(byte)) {
    last_number_ = std::min(last_number_ * 10 + (byte - '0'), 99999);
  } else {
    only_numbers_ = false;
  }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  const bool report = final_byte == 'R' && awaiting_report_ && !alt_ && !intermediates_ && only_numbers_ &&
                      separators_ == 1 && params_length_ >= 3;
  if (report) {
    awaiting_report_ = false;
    reported_column_ = last_number_;
    state_ = State::idle;
    return;
  }
  if (alt_ || !sent_unasked(final_byte)) {
    close(is_left_arrow(final_byte) ? base::key_backspace : base::key_no_code);
    return;
  }
  // The answer to a primary request, which the linux entry's cursor string
  // makes on st.
  if (final_byte == 'c' && params_length_ > 0 && params_[0] == '?') attributes_answered_ = true;
  state_ = State::idle;
}

bool KeyDecoder::params_are(std::string_view text) const {
  if (params_length_ != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (params_[i] != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

bool KeyDecoder::is_left_arrow(std::uint8_t final_byte) const {
  return final_byte == 'D' && !intermediates_ && (params_are("") || params_are("1"));
}

// No key sends these; input modes an earlier program left on, and requests
// in the entry's strings (the linux entry's cursor string asks for the
// device attributes), make the terminal send them.
bool KeyDecoder::sent_unasked(std::uint8_t final_byte) const {
  if (intermediates_) return false;
  const std::uint8_t leader = params_length_ > 0 ? params_[0] : 0;
  switch (final_byte) {
    case '~':  // the bracketed-paste markers
      return params_are("200") || params_are("201");
    case 'M':  // a mouse report: SGR (ESC [ < b;x;y M) or urxvt's (ESC [ b;x;y M)
      return leader == '<' || (is_digit(leader) && separators_ == 2);
    case 'm':
      return leader == '<';
    case 'I':  // focus in and out
    case 'O':
      return params_length_ == 0;
    case 'c':  // device attributes, primary and secondary
      return leader == '?' || leader == '>';
    default:
      return false;
  }
}

// ESC O and a byte: the Left arrow and the keypad in application mode; with
// parameters (a modifier), a key with no code.
base::Key KeyDecoder::ss3_key(std::uint8_t final_byte) const {
  if (params_length_ > 0) return base::key_no_code;
  if (final_byte == 'D') return base::key_backspace;
  if (final_byte == 'M') return base::key_enter;
  if (final_byte == 'X') return '=';
  if (final_byte >= 'j' && final_byte <= 'y') {
    return static_cast<base::Key>(final_byte - 0x40);  // * + , - . / and 0 to 9
  }
  return base::key_no_code;
}

// The code page 437 byte whose glyph the complete character is; 0 when it
// has none.
base::Key KeyDecoder::utf8_key() const {
  char32_t character = utf8_bytes_[0] & (0x7F >> utf8_length_);
  for (std::uint8_t i = 1; i < utf8_length_; ++i) {
    character = (character << 6) | (utf8_bytes_[i] & 0x3Fu);
  }
  return charset::cp437_byte(character).value_or(base::key_no_code);
}

void KeyDecoder::end_mouse_report() {
  if (alt_) emit(base::key_no_code);
  state_ = State::idle;
}

// An incomplete character is not UTF-8: each of its bytes is a key of its
// own, unless ESC came first, when all of it is the one Alt key.
void KeyDecoder::abandon_utf8_char() {
  if (alt_) {
    emit(base::key_no_code);
  } else {
    for (std::uint8_t i = 0; i < utf8_read_; ++i) emit(utf8_bytes_[i]);
  }
  state_ = State::idle;
}

void KeyDecoder::close(base::Key key) {
  emit(alt_ ? base::key_no_code : key);
  state_ = State::idle;
}

bool KeyDecoder::break_off() {
  emit(base::key_no_code);
  state_ = State::idle;
  return false;
}

}  // namespace keys
