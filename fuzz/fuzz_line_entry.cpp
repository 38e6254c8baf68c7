// Terminal input through the key decoder into line entry.
//
// The first byte chooses the setting: bit 0 a UTF-8 terminal; bits 1-2 the
// screen size (80x25, 10x3, 1x2, 40x25); bit 3 makes each byte FFh stand for
// the Esc delay passing with no byte; bits 4-7 the length of the prompt shown
// before each answer (0 to 75). The other bytes are what the terminal sends.
//
// Checks:
//   - the decoder, fed one byte at a time, gives the same keys as a second
//     decoder written here that reads the whole input at once, looking ahead
//     (so a split anywhere changes nothing), keypad keys, paste markers and
//     mouse reports included; it waits for nothing once the delay has passed,
//     and never gives more keys than it was sent bytes;
//   - line entry, asked again and again until the keys run out (then Enter),
//     gives each answer line that the key table says: at most 255 bytes,
//     none of them 8, 13 or 27;
//   - the cursor is shown while a line is typed and hidden after it, stays in
//     the output area (rows 1 to H-1), the last row stays blank, and the cells
//     just before the cursor show the end of the prompt and the line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/keyboard.hpp"
#include "base/screen.hpp"
#include "charset/glyphs.hpp"
#include "console/console.hpp"
#include "console/line_entry.hpp"
#include "fuzz_support.hpp"
#include "keys/key_decoder.hpp"

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t delay_mark = 0xFF;

using Keys = std::vector<base::Key>;

// ---- The second decoder: one stretch of input between two delays at a time.

class StretchDecoder {
 public:
  StretchDecoder(std::string_view bytes, bool utf8, Keys& keys) : s_(bytes), utf8_(utf8), keys_(keys) {}

  void run() {
    std::size_t i = 0;
    while (i < s_.size()) i = key_at(i);
  }

 private:
  [[nodiscard]] bool has(std::size_t i) const { return i < s_.size(); }
  [[nodiscard]] std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(s_[i]); }

  static int utf8_length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
  }

  // How many bytes from i form the longest start of a well-formed UTF-8
  // character (the lead included); the whole character when it is complete.
  [[nodiscard]] int utf8_prefix(std::size_t i) const {
    const std::uint8_t lead = at(i);
    const int length = utf8_length(lead);
    int got = 1;
    while (got < length && has(i + static_cast<std::size_t>(got))) {
      const std::uint8_t b = at(i + static_cast<std::size_t>(got));
      std::uint8_t low = 0x80;
      std::uint8_t high = 0xBF;
      if (got == 1) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
      }
      if (b < low || b > high) break;
      ++got;
    }
    return got;
  }

  [[nodiscard]] char32_t utf8_character(std::size_t i, int length) const {
    const std::uint8_t lead = at(i);
    char32_t c = length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
    for (int k = 1; k < length; ++k) c = (c << 6) | (at(i + static_cast<std::size_t>(k)) & 0x3Fu);
    return c;
  }

  // Decodes the key that starts at i; returns where the next one starts.
  std::size_t key_at(std::size_t i) {
    const std::uint8_t b = at(i);
    if (b == esc) return after_escape(i + 1);
    if (b == '\r') return emit(base::key_enter, i + 1);
    if (b == 0x7F || b == 0x08) return emit(base::key_backspace, i + 1);
    if (utf8_ && utf8_length(b) != 0) {
      const int got = utf8_prefix(i);
      if (got == utf8_length(b)) {
        return emit(charset::cp437_byte(utf8_character(i, got)).value_or(base::key_no_code),
                    i + static_cast<std::size_t>(got));
      }
      for (int k = 0; k < got; ++k) keys_.push_back(at(i + static_cast<std::size_t>(k)));
      return i + static_cast<std::size_t>(got);
    }
    return emit(b, i + 1);
  }

  std::size_t after_escape(std::size_t i) {
    if (!has(i)) return emit(base::key_escape, i);
    const std::uint8_t b = at(i);
    if (b == '[') return csi(i + 1, false);
    if (b == 'O') return ss3(i + 1, false);
    if (b == esc) {
      if (has(i + 1) && at(i + 1) == '[') return csi(i + 2, true);
      if (has(i + 1) && at(i + 1) == 'O') return ss3(i + 2, true);
      return emit(base::key_no_code, i + 1);  // the byte after ESC ESC is a key of its own
    }
    if (utf8_ && utf8_length(b) != 0) {
      // Alt with a character: one key, complete or not; a byte that breaks it is a key of its own.
      return emit(base::key_no_code, i + static_cast<std::size_t>(utf8_prefix(i)));
    }
    return emit(base::key_no_code, i + 1);  // Alt with any other byte
  }

  static bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
  static bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
  static bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
  static bool is_printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

  // The character of a keypad key in application mode (ESC O and the byte), if it is one.
  static std::optional<base::Key> keypad_key(std::uint8_t b) {
    if (b == 'M') return base::key_enter;
    if (b == 'X') return base::Key{'='};
    if (b >= 'p' && b <= 'y') return static_cast<base::Key>('0' + (b - 'p'));
    static constexpr std::string_view operators = "*+,-./";  // j to o
    if (b >= 'j' && b <= 'o') return static_cast<base::Key>(operators[b - 'j']);
    return std::nullopt;
  }

  // After ESC [ (or ESC ESC [).
  std::size_t csi(std::size_t i, bool after_escape) {
    if (has(i) && at(i) == '[') return linux_console_key(i + 1);
    if (has(i) && at(i) == 'M') return x10_mouse_report(i + 1, after_escape);
    std::string parameters;
    bool intermediates = false;
    for (; has(i); ++i) {
      const std::uint8_t b = at(i);
      if (is_parameter(b)) {
        parameters += static_cast<char>(b);
      } else if (is_intermediate(b)) {
        intermediates = true;
      } else if (is_final(b)) {
        if (after_escape || intermediates) return emit(base::key_no_code, i + 1);
        if (sent_unasked(b, parameters)) return i + 1;  // types nothing
        const bool left = b == 'D' && (parameters.empty() || parameters == "1");
        return emit(left ? base::key_backspace : base::key_no_code, i + 1);
      } else {
        return emit(base::key_no_code, i);  // broken off: the byte is decoded afresh
      }
    }
    return emit(base::key_no_code, i);  // cut short by the delay or the end
  }

  // What a terminal sends unasked and no key sends: the paste markers, mouse
  // reports (SGR's ESC [ < ... M or m, urxvt's three numbers before M), focus
  // reports and the answers to a device-attributes request.
  static bool sent_unasked(std::uint8_t b, const std::string& parameters) {
    const char leader = parameters.empty() ? '\0' : parameters[0];
    switch (b) {
      case '~': return parameters == "200" || parameters == "201";
      case 'M':
        return leader == '<' ||
               (leader >= '0' && leader <= '9' && std::count(parameters.begin(), parameters.end(), ';') == 2);
      case 'm': return leader == '<';
      case 'I':
      case 'O': return parameters.empty();
      case 'c': return leader == '?' || leader == '>';
      default: return false;
    }
  }

  // After ESC [ M: a mouse report of three coordinates, each a byte of any
  // value or a two-byte UTF-8 character (C2h-DFh and a continuation byte). It
  // types nothing, or one key with no code after another ESC. Cut short, what
  // came of it is one key, but for a report that only its last coordinate's
  // second byte could still have followed.
  std::size_t x10_mouse_report(std::size_t i, bool after_escape) {
    int left = 3;
    bool lead = false;
    for (;;) {
      if (!has(i)) {
        if (left > 0 || after_escape) return emit(base::key_no_code, i);
        return i;
      }
      const std::uint8_t b = at(i);
      if (lead) {
        lead = false;
        if (b >= 0x80 && b <= 0xBF) {
          ++i;
          if (left == 0) break;
          continue;
        }
        if (left == 0) break;  // the byte is decoded afresh
      }
      --left;
      ++i;
      lead = b >= 0xC2 && b <= 0xDF;
      if (left == 0 && !lead) break;
    }
    if (after_escape) return emit(base::key_no_code, i);
    return i;
  }

  // After ESC [ [: one printable byte ends it, any other is decoded afresh.
  std::size_t linux_console_key(std::size_t i) {
    if (has(i) && is_printable(at(i))) return emit(base::key_no_code, i + 1);
    return emit(base::key_no_code, i);
  }

  // After ESC O (or ESC ESC O): parameters, if any, then the final byte.
  std::size_t ss3(std::size_t i, bool after_escape) {
    const std::size_t parameters_start = i;
    while (has(i) && is_parameter(at(i))) ++i;
    if (!has(i)) return emit(base::key_no_code, i);  // cut short by the delay or the end
    const std::uint8_t b = at(i);
    if (!is_printable(b)) return emit(base::key_no_code, i);  // broken off: decoded afresh
    if (after_escape || i != parameters_start) return emit(base::key_no_code, i + 1);
    if (b == 'D') return emit(base::key_backspace, i + 1);
    return emit(keypad_key(b).value_or(base::key_no_code), i + 1);
  }

  std::size_t emit(base::Key key, std::size_t next) {
    keys_.push_back(key);
    return next;
  }

  std::string_view s_;
  bool utf8_;
  Keys& keys_;
};

struct Setting {
  bool utf8;
  base::Size size;
  bool delay_marks;
  std::size_t prompt_length;
};

Setting setting_of(std::uint8_t byte) {
  static constexpr base::Size sizes[] = {{80, 25}, {10, 3}, {1, 2}, {40, 25}};
  return {(byte & 1) != 0, sizes[(byte >> 1) & 3], (byte & 8) != 0, static_cast<std::size_t>(byte >> 4) * 5};
}

// The keys of the input as the program's decoder gives them, checked against
// the second decoder.
Keys decode(std::string_view input, const Setting& setting) {
  keys::KeyDecoder decoder(setting.utf8);
  Keys keys;
  std::size_t bytes_pushed = 0;
  const auto take_keys = [&] {
    while (const auto key = decoder.next_key()) keys.push_back(*key);
  };
  for (const char c : input) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (setting.delay_marks && byte == delay_mark) {
      decoder.expire();
      FUZZ_CHECK(!decoder.waiting());
    } else {
      decoder.push(byte);
      ++bytes_pushed;
    }
    take_keys();
  }
  decoder.expire();
  FUZZ_CHECK(!decoder.waiting());
  take_keys();
  FUZZ_CHECK(keys.size() <= bytes_pushed);

  Keys expected;
  std::size_t stretch_start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || (setting.delay_marks && static_cast<std::uint8_t>(input[i]) == delay_mark)) {
      StretchDecoder(input.substr(stretch_start, i - stretch_start), setting.utf8, expected).run();
      stretch_start = i + 1;
    }
  }
  FUZZ_CHECK(keys == expected);
  return keys;
}

// Gives the keys in turn, then Enter; checks that the cursor is shown while
// a line is being typed.
class KeyList final : public base::Keyboard {
 public:
  KeyList(const Keys& keys, const base::Screen& screen) : keys_(keys), screen_(screen) {}

  base::Key next_key() override {
    FUZZ_CHECK(screen_.cursor_visible());
    if (next_ >= keys_.size()) {
      ++enters_after_end_;
      FUZZ_CHECK(enters_after_end_ == 1);
      return base::key_enter;
    }
    return keys_[next_++];
  }

  [[nodiscard]] bool all_taken() const { return next_ >= keys_.size(); }

 private:
  const Keys& keys_;
  const base::Screen& screen_;
  std::size_t next_ = 0;
  int enters_after_end_ = 0;
};

// The answer line that the key table gives for keys[from...] up to Enter.
std::string expected_line(const Keys& keys, std::size_t& next) {
  std::string line;
  for (; next < keys.size(); ++next) {
    const base::Key key = keys[next];
    if (key == base::key_enter) {
      ++next;
      return line;
    }
    if (key == base::key_backspace) {
      if (!line.empty()) line.pop_back();
    } else if (key == base::key_escape) {
      line.clear();
    } else if (line.size() < 255) {
      line += static_cast<char>(key);
    }
  }
  return line;  // Enter after the last key
}

void check_screen(const base::Screen& screen) {
  const base::Size size = screen.size();
  const base::Cell cursor = screen.cursor();
  FUZZ_CHECK(cursor.row >= 1 && cursor.row <= size.rows - 1);
  FUZZ_CHECK(cursor.column >= 1 && cursor.column <= size.columns);
  for (int column = 1; column <= size.columns; ++column) FUZZ_CHECK(screen.cell(size.rows, column) == ' ');
}

// The cells before the cursor, in reading order, end with the last bytes of
// what was written: as many as there are cells, or all of them.
void check_shown(const base::Screen& screen, std::string_view written) {
  const base::Cell cursor = screen.cursor();
  const int columns = screen.size().columns;
  std::size_t cells_before = static_cast<std::size_t>((cursor.row - 1) * columns + cursor.column - 1);
  std::size_t count = std::min(cells_before, written.size());
  int row = cursor.row;
  int column = cursor.column;
  for (std::size_t k = 0; k < count; ++k) {
    if (--column == 0) {
      column = columns;
      --row;
    }
    FUZZ_CHECK(screen.cell(row, column) == static_cast<std::uint8_t>(written[written.size() - 1 - k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Setting setting = setting_of(data[0]);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const Keys keys = decode(input, setting);

  base::Screen screen(setting.size);
  KeyList keyboard(keys, screen);
  console::Console console{screen, keyboard};
  console.clear_screen();
  const std::string prompt(setting.prompt_length, 'P');

  std::size_t expected_next = 0;
  do {
    console.print_text(prompt);
    const base::Text line = console::take_answer_line(console);
    FUZZ_CHECK(!screen.cursor_visible());
    FUZZ_CHECK(line.size() <= console::answer_line_limit);
    for (const char c : line) {
      const auto byte = static_cast<std::uint8_t>(c);
      FUZZ_CHECK(byte != base::key_backspace && byte != base::key_enter && byte != base::key_escape);
    }
    FUZZ_CHECK(line == expected_line(keys, expected_next));
    check_screen(screen);
    check_shown(screen, prompt + line);
    console.end_line();
    check_screen(screen);
  } while (!keyboard.all_taken());
  return 0;
}
