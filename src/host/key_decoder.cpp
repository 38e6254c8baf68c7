#include "host/key_decoder.hpp"

#include "host/glyphs.hpp"

namespace host {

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
        start_sequence(byte == '[' ? Open::csi : Open::ss3, false);
      } else if (byte == esc) {
        open_ = Open::escape_escape;
      } else if (begins_utf8_char(byte)) {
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
        start_sequence(byte == '[' ? Open::csi : Open::ss3, true);
        return true;
      }
      emit(console::key_no_code);
      open_ = Open::nothing;
      return false;

    case Open::csi:
      if (byte == '[' && params_length_ == 0 && !intermediates_) {
        open_ = Open::linux_fkey;  // '[' straight after ESC [
        return true;
      }
      if (is_parameter(byte)) {
        note_parameter(byte);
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
      if (is_parameter(byte)) {
        note_parameter(byte);
        return true;
      }
      if (is_printable(byte)) {
        finish_ss3(byte);
        return true;
      }
      emit(console::key_no_code);
      open_ = Open::nothing;
      return false;

    case Open::linux_fkey:
      emit(console::key_no_code);
      open_ = Open::nothing;
      return is_printable(byte);

    case Open::mouse_report:
      return continue_mouse_report(byte);

    case Open::utf8_char: {
      const bool belongs = utf8_read_ == 1 ? is_second_byte(utf8_bytes_[0], byte)
                                           : is_continuation(byte);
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

// The report's coordinates (button, column, row) are each a byte of any
// value, or with mode 1005 a UTF-8 character: a lead byte C2h-DFh and its
// second byte (its coordinates never need more). A byte after a lead that
// is no second byte is the next coordinate, or after the last one a key.
bool KeyDecoder::continue_mouse_report(std::uint8_t byte) {
  if (mouse_lead_) {
    mouse_lead_ = false;
    if (is_continuation(byte)) {
      if (mouse_coordinates_left_ == 0) end_mouse_report();
      return true;
    }
    if (mouse_coordinates_left_ == 0) {
      end_mouse_report();
      return false;
    }
  }
  --mouse_coordinates_left_;
  mouse_lead_ = utf8_length(byte) == 2;
  if (mouse_coordinates_left_ == 0 && !mouse_lead_) end_mouse_report();
  return true;
}

void KeyDecoder::end_mouse_report() {
  if (after_escape_) emit(console::key_no_code);
  open_ = Open::nothing;
}

// Decodes a byte with nothing open.
void KeyDecoder::start(std::uint8_t byte) {
  if (byte == esc) {
    open_ = Open::escape;
  } else if (byte == cr || (byte == lf && lf_is_enter_)) {
    emit(console::key_enter);
  } else if (byte == del || byte == bs) {
    emit(console::key_backspace);
  } else if (begins_utf8_char(byte)) {
    start_utf8_char(byte, false);
  } else {
    emit(byte);  // NUL gives 0, which is also the key with no code
  }
}

bool KeyDecoder::begins_utf8_char(std::uint8_t byte) {
  if (utf8_length(byte) == 0) return false;
  if (!utf8_) utf8_ = ask_utf8_();
  return *utf8_;
}

void KeyDecoder::start_utf8_char(std::uint8_t lead, bool after_escape) {
  open_ = Open::utf8_char;
  after_escape_ = after_escape;
  utf8_bytes_[0] = lead;
  utf8_read_ = 1;
  utf8_length_ = utf8_length(lead);
}

void KeyDecoder::start_sequence(Open open, bool after_escape) {
  open_ = open;
  after_escape_ = after_escape;
  params_length_ = 0;
  separators_ = 0;
  intermediates_ = false;
}

void KeyDecoder::note_parameter(std::uint8_t byte) {
  if (params_length_ < params_.size()) params_[params_length_] = byte;
  ++params_length_;
  if (byte == ';') ++separators_;
}

bool KeyDecoder::params_are(std::string_view text) const {
  if (params_length_ != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (params_[i] != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  open_ = Open::nothing;
  if (!intermediates_ && final_byte == 'M' && params_are("")) {
    // A mouse report in the oldest encoding: three raw bytes follow.
    open_ = Open::mouse_report;
    mouse_coordinates_left_ = 3;
    mouse_lead_ = false;
    return;
  }
  if (after_escape_) {
    emit(console::key_no_code);
    return;
  }
  if (sent_unasked(final_byte)) return;
  const bool left = final_byte == 'D' && !intermediates_ && (params_are("") || params_are("1"));
  emit(left ? console::key_backspace : console::key_no_code);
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
// parameters (a modifier) or after another ESC, a key with no code.
void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  open_ = Open::nothing;
  console::Key key = console::key_no_code;
  if (!after_escape_ && params_length_ == 0) {
    if (final_byte == 'D') {
      key = console::key_backspace;
    } else if (final_byte == 'M') {
      key = console::key_enter;
    } else if (final_byte == 'X') {
      key = '=';
    } else if (final_byte >= 'j' && final_byte <= 'y') {
      key = static_cast<console::Key>(final_byte - 0x40);  // * + , - . / and 0 to 9
    }
  }
  emit(key);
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
    case Open::mouse_report:
      // Whole when only the last coordinate's second byte might have come.
      if (mouse_coordinates_left_ > 0 || after_escape_) emit(console::key_no_code);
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
