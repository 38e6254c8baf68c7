#include "keys/key_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// What reaches the decoder: bytes, or the Esc delay passing with no byte.
struct Input {
  // Implicit, so that the tables list bare strings.
  Input(const char* bytes_in) : bytes(bytes_in) {}
  // Needed for input that holds a NUL: a bare literal ends at its first NUL, so "\x1b\0" would
  // arrive as Esc alone, while "\x1b\0"s keeps both bytes.
  Input(std::string bytes_in) : bytes(std::move(bytes_in)) {}
  // Gives an input with no bytes and the flag set, so in decode() it calls expire() and pushes
  // nothing.
  static Input delay() {
    Input input("");
    input.expires = true;
    return input;
  }
  std::string bytes;
  bool expires = false;
};

// Stands above the table because the rows copy it: objects at namespace scope in one file are
// constructed in the order of their definitions.
const Input expire = Input::delay();

using LineFeed = keys::KeyDecoder::LineFeed;

struct KeyCase {
  const char* name;
  std::vector<Input> input;
  std::vector<int> keys;
  bool utf8_terminal = true;
  LineFeed line_feed = LineFeed::character;
};

// GoogleTest finds this by the argument's type and prints the name alone; otherwise a failing row
// would show its raw contents, which reach 100,000 bytes in the long sequences.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

std::vector<int> decode(const KeyCase& c, keys::KeyDecoder& decoder) {
  std::vector<int> keys;
  for (const Input& input : c.input) {
    if (input.expires) decoder.expire();
    for (const char byte : input.bytes) decoder.push(static_cast<std::uint8_t>(byte));
    while (auto key = decoder.next_key()) keys.push_back(*key);
  }
  return keys;
}

const std::vector<KeyCase> key_cases = {
    // Single bytes.
    {"enter", {"\r"}, {13}},
    {"del_and_bs_are_backspace", {"\x7f\x08"}, {8, 8}},
    {"nul_has_no_code", {"\0"s}, {0}},
    {"controls_are_themselves", {"\n\t\x03\x1a\x1c\x13\x11"}, {10, 9, 3, 26, 28, 19, 17}},
    {"ascii_is_itself", {" A~"}, {32, 65, 126}},
    {"expire_with_nothing_open", {"a", expire}, {97}},
    {"lf_is_enter_where_lf_is_enter", {"a\nb\r\x1b\n"}, {97, 13, 98, 13, 0}, true, LineFeed::enter},

    // Esc and the Left arrow.
    {"lone_escape", {"\x1b", expire}, {27}},
    {"two_escapes_apart", {"\x1b", expire, "\x1b", expire}, {27, 27}},
    {"left_csi", {"\x1b[D"}, {8}},
    {"left_csi_param_1", {"\x1b[1D"}, {8}},
    {"left_ss3", {"\x1bOD"}, {8}},
    {"ctrl_left_is_not_left", {"\x1b[1;5D"}, {0}},
    {"param_11_is_not_left", {"\x1b[11D"}, {0}},
    {"param_2_is_not_left", {"\x1b[2D"}, {0}},
    {"private_param_is_not_left", {"\x1b[?D"}, {0}},
    {"intermediate_is_not_left", {"\x1b[ D"}, {0}},
    {"left_split_byte_by_byte", {"\x1b", "[", "1", "D"}, {8}},

    // Other sequences: one key with no code, nothing left over.
    {"up", {"\x1b[A"}, {0}},
    {"delete", {"\x1b[3~"}, {0}},
    {"f5_with_modifier", {"\x1b[15;2~"}, {0}},
    {"f1_ss3", {"\x1bOP"}, {0}},
    {"linux_console_f1", {"\x1b[[A"}, {0}},
    {"linux_console_d_is_not_left", {"\x1b[[D"}, {0}},
    {"bracket_after_parameter_is_a_final", {"\x1b[1[a"}, {0, 97}},
    {"intermediate_then_parameter", {"\x1b[ 1D"}, {0}},
    {"alt_letter", {"\x1bx"}, {0}},
    {"alt_bracket_then_delay", {"\x1b[", expire}, {0}},
    {"alt_o_then_delay", {"\x1bO", expire}, {0}},
    {"alt_enter", {"\x1b\r"}, {0}},
    {"alt_backspace", {"\x1b\x7f"}, {0}},
    {"alt_nul", {"\x1b\0"s}, {0}},
    {"alt_escape", {"\x1b\x1b", expire}, {0}},
    {"alt_left", {"\x1b\x1b[D"}, {0}},
    {"alt_left_param_1", {"\x1b\x1b[1D"}, {0}},
    {"alt_left_ss3", {"\x1b\x1bOD"}, {0}},
    {"alt_escape_then_letter", {"\x1b\x1bx"}, {0, 120}},
    {"alt_escape_then_escape", {"\x1b\x1b\x1b", expire}, {0, 27}},
    {"alt_utf8_char", {"\x1b\xc3\xa9"}, {0}},
    {"alt_utf8_char_split", {"\x1b", "\xe2", "\x82", "\xac"}, {0}},
    {"alt_invalid_byte", {"\x1b\xff"}, {0}},
    {"alt_stray_continuation", {"\x1b\x80"}, {0}},
    {"sequences_back_to_back", {"\x1b[A\x1b[D\x1bOPa"}, {0, 8, 0, 97}},
    {"long_parameters", {"\x1b[" + std::string(100000, '1') + "D"}, {0}},
    {"long_intermediates", {"\x1b[1" + std::string(100000, ' ') + "D"}, {0}},

    // ESC O with parameters: one key, nothing left over.
    {"shift_f1_ss3_one_parameter", {"\x1bO2P"}, {0}},
    {"shift_f1_ss3_two_parameters", {"\x1bO1;2P"}, {0}},
    {"ss3_parameters_split", {"\x1bO", "1;", "2", "P", "a"}, {0, 97}},
    {"modified_left_ss3_is_not_left", {"\x1bO5D"}, {0}},
    {"ss3_parameters_cut_short", {"\x1bO1;2", expire}, {0}},
    {"ss3_space_is_a_final", {"\x1bO a"}, {0, 97}},

    // The keypad in application mode.
    {"keypad_enter", {"\x1bOM"}, {13}},
    {"keypad_digits", {"\x1bOp\x1bOq\x1bOy"}, {'0', '1', '9'}},
    {"keypad_operators", {"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX"},
     {'*', '+', ',', '-', '.', '/', '='}},
    {"keypad_with_modifier_has_no_code", {"\x1bO2p"}, {0}},
    {"alt_keypad_enter_has_no_code", {"\x1b\x1bOM"}, {0}},

    // Bracketed paste: the markers go, the pasted bytes are keys.
    {"paste", {"\x1b[200~ab\rc\x1b[201~"}, {97, 98, 13, 99}},
    {"paste_split", {"\x1b[2", "00", "~x", "\x1b[20", "1~"}, {120}},
    {"paste_of_a_sequence", {"\x1b[200~\x1b[A\x1b[201~"}, {0}},
    {"other_tilde_keys_have_no_code", {"\x1b[20~\x1b[2000~\x1b[202~\x1b[?200~"}, {0, 0, 0, 0}},
    {"alt_paste_marker_has_no_code", {"\x1b\x1b[200~"}, {0}},

    // Mouse reports type nothing.
    {"mouse_x10_click", {"\x1b[M -$\x1b[M#-$"}, {}},
    {"mouse_x10_raw_bytes", {"\x1b[M\x1b\r\xff" "a"}, {97}},
    {"mouse_x10_split", {"\x1b[", "M", " ", "-", "$", "b"}, {98}},
    {"mouse_x10_cut_short", {"\x1b[M ", expire, "c"}, {0, 99}},
    {"mouse_sgr_press_and_release", {"\x1b[<0;12;5M\x1b[<0;12;5m"}, {}},
    {"mouse_sgr_split", {"\x1b[<", "35;1", "00;2", "00M", "d"}, {100}},
    {"csi_m_with_parameters_has_no_code", {"\x1b[1M\x1b[<0;1;1x"}, {0, 0}},
    {"alt_mouse_report_has_no_code", {"\x1b\x1b[M -$"}, {0}},
    {"alt_mouse_report_cut_short", {"\x1b\x1b[M ", expire}, {0}},
    {"mouse_with_intermediate_is_a_key", {"\x1b[ M" "a"}, {0, 97}},
    // Mode 1005: a coordinate past 95 is a two-byte UTF-8 character; a high
    // byte that no second byte follows is a coordinate of the oldest form.
    {"mouse_utf8_and_x10_high_bytes", {"\x1b[M \xc3\x80\xdf\xbf" "a" "\x1b[M \xc3 " "b"}, {97, 98}},
    {"mouse_utf8_split", {"\x1b[M", "\xc4", "\x81", "#", "\xc3", "\x80", "b", "\x1b[M  \xc3", expire, "c"},
     {98, 99}},
    {"mouse_last_lead_then_key", {"\x1b[M  \xc3" "a"}, {97}},
    {"alt_mouse_last_lead_cut_short", {"\x1b\x1b[M  \xc3", expire}, {0}},
    // Mode 1015: three numbers; other numbers before M are a key.
    {"mouse_urxvt", {"\x1b[32;10;5M\x1b[35;200;100M\x1b[1;5M\x1b[1;2;3;4M" "a"}, {0, 0, 97}},

    // Focus reports and a terminal's answers to requests type nothing.
    {"focus_in_and_out", {"\x1b[I" "a" "\x1b[O"}, {97}},
    // ESC [ c alone is rxvt's Shift+Right.
    {"device_attributes", {"\x1b[?6c\x1b[?62;1;6c\x1b[>0;136;0c\x1b[c"}, {0}},
    {"device_attributes_split", {"\x1b[", "?", "6", "c", "b"}, {98}},
    {"alt_focus_and_device_attributes_have_no_code", {"\x1b\x1b[I\x1b\x1b[?6c"}, {0, 0}},

    // Broken and cut-short sequences.
    {"csi_cut_short", {"\x1b[1;5", expire}, {0}},
    {"linux_console_cut_short", {"\x1b[[", expire}, {0}},
    {"control_breaks_csi", {"\x1b[1\r"}, {0, 13}},
    {"escape_breaks_csi", {"\x1b[1\x1b[D"}, {0, 8}},
    {"del_breaks_csi", {"\x1b[\x7f"}, {0, 8}},
    {"high_byte_breaks_csi", {"\x1b[2\xc3\xa9"}, {0, 0x82}},
    {"control_breaks_ss3", {"\x1bO\t"}, {0, 9}},
    {"control_breaks_linux_console", {"\x1b[[\n"}, {0, 10}},

    // UTF-8 characters.
    {"utf8_e_acute", {"\xc3\xa9"}, {0x82}},
    {"utf8_smiley", {"\xe2\x98\xba"}, {0x01}},
    {"utf8_note_is_0d", {"\xe2\x99\xaa"}, {0x0d}},
    {"utf8_house", {"\xe2\x8c\x82"}, {0x7f}},
    {"utf8_no_break_space", {"\xc2\xa0"}, {0xff}},
    {"utf8_full_block", {"\xe2\x96\x88"}, {0xdb}},
    {"utf8_euro_has_no_code", {"\xe2\x82\xac"}, {0}},
    {"utf8_c1_control_has_no_code", {"\xc2\x9b"}, {0}},
    {"utf8_four_bytes_has_no_code", {"\xf0\x9f\x98\x80"}, {0}},
    {"utf8_split", {"\xe2", "\x98", "\xba"}, {0x01}},

    // Bytes that are not UTF-8 are themselves.
    {"stray_continuation", {"\x80\xbf"}, {0x80, 0xbf}},
    {"invalid_leads", {"\xc0\xc1\xf5\xff"}, {0xc0, 0xc1, 0xf5, 0xff}},
    {"lead_then_ascii", {"\xc3" "A"}, {0xc3, 65}},
    {"lead_then_lead", {"\xc3\xc3\xa9"}, {0xc3, 0x82}},
    {"lead_then_escape", {"\xc3\x1b[D"}, {0xc3, 8}},
    {"lead_then_cr", {"\xe2\x98\r"}, {0xe2, 0x98, 13}},
    {"overlong_slash", {"\xc0\xaf"}, {0xc0, 0xaf}},
    {"overlong_three_bytes", {"\xe0\x80\xaf"}, {0xe0, 0x80, 0xaf}},
    {"overlong_four_bytes", {"\xf0\x80\x80\xaf"}, {0xf0, 0x80, 0x80, 0xaf}},
    {"surrogate", {"\xed\xa0\x80"}, {0xed, 0xa0, 0x80}},
    {"above_10ffff", {"\xf4\x90\x80\x80"}, {0xf4, 0x90, 0x80, 0x80}},
    {"utf8_cut_short", {"\xe2\x98", expire}, {0xe2, 0x98}},
    {"utf8_cut_short_then_more", {"\xc3", expire, "\xa9"}, {0xc3, 0xa9}},
    {"alt_utf8_cut_short", {"\x1b\xe2\x98", expire}, {0}},
    {"alt_utf8_broken", {"\x1b\xc3" "A"}, {0, 65}},

    // A terminal that does not use UTF-8.
    {"latin1_bytes", {"\xe9\x80\xff"}, {0xe9, 0x80, 0xff}, false},
    {"latin1_pair_is_two_keys", {"\xc3\xa9"}, {0xc3, 0xa9}, false},
    {"latin1_alt_high_byte", {"\x1b\xe9\xe9"}, {0, 0xe9}, false},
};

class KeyDecoding : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, GivesTheKeys) {
  const KeyCase& c = GetParam();
  keys::KeyDecoder decoder(c.utf8_terminal, c.line_feed);
  EXPECT_EQ(decode(c, decoder), c.keys);
  EXPECT_FALSE(decoder.waiting());
}

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeyDecoding, testing::ValuesIn(key_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// The program's decoder asks for the character set only when a byte that may
// begin a UTF-8 character comes, and once: its loading waits until then.
int character_set_asked = 0;
// Passed to the decoder in place of a fixed answer; each call is counted.
bool utf8_when_asked() {
  ++character_set_asked;
  return true;
}

TEST(KeyDecoding, AsksForTheCharacterSetAtTheFirstByteThatMayBeginAUtf8Character) {
  character_set_asked = 0;
  keys::KeyDecoder decoder(&utf8_when_asked);
  for (const char byte : "Abc\x1b[D\x7f\x80\xc1"s) decoder.push(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(character_set_asked, 0);
  for (const char byte : "\xc3\xa9\xe2\x98\xba"s) decoder.push(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(character_set_asked, 1);
  std::vector<int> keys;
  while (auto key = decoder.next_key()) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<int>{'A', 'b', 'c', 8, 8, 0x80, 0xc1, 0x82, 0x01}));
}

// What is open makes the reader wait for the Esc delay; nothing is given
// for it until it completes.
struct OpenCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys_so_far;
  bool waiting;
};

void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

// Being empty and waiting are separate: a paste marker gives no key yet is complete, while "a"
// followed by Esc has a key ready and still waits.
const std::vector<OpenCase> open_cases = {
    {"nothing", "", {}, false},
    {"after_key", "a", {97}, false},
    {"escape", "\x1b", {}, true},
    {"escape_escape", "\x1b\x1b", {}, true},
    {"csi", "\x1b[", {}, true},
    {"csi_parameters", "\x1b[1;5", {}, true},
    {"ss3", "\x1bO", {}, true},
    {"linux_console", "\x1b[[", {}, true},
    {"ss3_parameters", "\x1bO1;2", {}, true},
    {"mouse_report_begun", "\x1b[M -", {}, true},
    {"paste_marker", "\x1b[200~", {}, false},
    {"alt_left_begun", "\x1b\x1b[", {}, true},
    {"key_then_escape", "a\x1b", {97}, true},
    {"utf8_lead", "\xc3", {}, true},
    {"utf8_two_of_three", "\xe2\x98", {}, true},
    {"alt_utf8_lead", "\x1b\xe2", {}, true},
    {"complete_sequence", "\x1b[3~", {0}, false},
    {"invalid_lead", "\xff", {0xff}, false},
};

class OpenInput : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenInput, WaitsWithoutAKey) {
  const OpenCase& c = GetParam();
  keys::KeyDecoder decoder(true);
  for (const char byte : c.bytes) decoder.push(static_cast<std::uint8_t>(byte));
  std::vector<int> keys;
  while (auto key = decoder.next_key()) keys.push_back(*key);
  EXPECT_EQ(keys, c.keys_so_far);
  EXPECT_EQ(decoder.waiting(), c.waiting);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenInput, testing::ValuesIn(open_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// The answer to a cursor position request is no key while one is awaited, and
// gives its column; the keys typed around it stay keys. Not awaited, the same
// bytes are a key (Shift+F3 on xterm is ESC [ 1 ; 2 R).
TEST(KeyDecoding, AnAwaitedCursorReportIsNoKeyButItsColumn) {
  struct ReportCase {
    const char* name;
    bool awaited;
    std::vector<std::string> pieces;
    std::vector<int> keys;
    std::optional<int> column;
  };
  const std::vector<ReportCase> cases = {
      {"Awaited", true, {"\x1b[12;40R"}, {}, 40},
      {"BetweenKeys", true, {"a\x1b[3;7Rb"}, {97, 98}, 7},
      {"SplitAnywhere", true, {"\x1b", "[2", "5;1", "32R"}, {}, 132},
      {"NotAwaited", false, {"\x1b[1;2R"}, {0}, std::nullopt},
      {"OnlyTheFirstAfterTheRequest", true, {"\x1b[1;5R\x1b[1;2R"}, {0}, 5},
      {"NotAReport", true, {"\x1b[?1;2R\x1b[5R"}, {0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    keys::KeyDecoder decoder(true);
    if (c.awaited) decoder.await_cursor_report();
    std::vector<int> keys;
    for (const auto& piece : c.pieces) {
      for (const char byte : piece) decoder.push(static_cast<std::uint8_t>(byte));
      while (auto key = decoder.next_key()) keys.push_back(*key);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(decoder.take_reported_column(), c.column) << c.name;
    EXPECT_EQ(decoder.take_reported_column(), std::nullopt) << c.name << ": taken once";
  }
}

// A device-attributes answer is no key, and tells that the terminal took a
// string the program sent for a request; nothing else tells it: not the
// secondary answer, which no string asks for, not Alt with the same bytes,
// not the keys around it.
TEST(KeyDecoding, ADeviceAttributesAnswerIsNoKeyButIsNoted) {
  struct AnswerCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<int> keys;
    bool noted;
  };
  const std::vector<AnswerCase> cases = {
      {"Answer", {"\x1b[?6c"}, {}, true},
      {"BetweenKeys", {"a\x1b[?6cb"}, {97, 98}, true},
      {"SplitAnywhere", {"\x1b", "[?", "6", "c"}, {}, true},
      {"WithAttributes", {"\x1b[?62;1;6c"}, {}, true},
      {"Secondary", {"\x1b[>0;136;0c"}, {}, false},
      {"AltWithTheSameBytes", {"\x1b\x1b[?6c"}, {0}, false},
      {"TheSameBytesTyped", {"?6c\r"}, {'?', '6', 'c', 13}, false},
  };
  for (const auto& c : cases) {
    keys::KeyDecoder decoder(true);
    std::vector<int> keys;
    for (const auto& piece : c.pieces) {
      for (const char byte : piece) decoder.push(static_cast<std::uint8_t>(byte));
      while (auto key = decoder.next_key()) keys.push_back(*key);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(decoder.take_device_attributes_answer(), c.noted) << c.name;
    EXPECT_FALSE(decoder.take_device_attributes_answer()) << c.name << ": taken once";
  }
}

}  // namespace
