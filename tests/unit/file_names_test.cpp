// Preparing a file name, the named-device test and the options of a serial
// port's name.

#include "files/file_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ctype_locale.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/os_request.hpp"
#include "files/serial_options.hpp"

namespace {

using files::Kind;
using fixtures::raised_by;
using fixtures::Raised;

// One row of the name table: `typed` goes through prepare_file_name, and the other two strings are
// compared byte for byte with the two fields of its result. Both are written out in full rather
// than worked out from `typed`, so a slip in the cut or the upper-casing can't hide in the
// expectation.
struct NameCase {
  const char* label;
  std::string typed;
  std::string name;        // what the file system receives
  std::string upper_case;  // what the device test and the wildcard check see
};

// GoogleTest prints a parameter with its operator<<, so a failure shows the row's label instead of
// a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.label; }

class PreparedName : public testing::TestWithParam<NameCase> {};

// The row with bytes 81h and E1h needs a locale other than UTF-8, where high bytes pass unchanged;
// this test sets none itself. `prepared` is declared outside the lambda so that the result
// outlives the call, and an empty Raised{} stands for a call that raised nothing.
TEST_P(PreparedName, KeepsTheTypedCaseAndUpperCasesACopy) {
  fakes::FakeConsole c;
  files::Files files;
  files::PreparedName prepared;
  EXPECT_EQ(raised_by(c, files, [&] { prepared = files::prepare_file_name(GetParam().typed); }), (Raised{}));
  EXPECT_EQ(prepared.name, GetParam().name);
  EXPECT_EQ(prepared.upper_case, GetParam().upper_case);
}

// The 255th byte is the 'b', so the cut leaves 254 times 'a' and then "b". A cut one byte early
// loses the 'b' and one a byte late lets the 'c' in.
const std::string long_name = std::string(254, 'a') + "bcd";  // 257 bytes

// In the row OnlyAToZ, the backquote (60h) and '{' (7Bh) are the direct neighbours of 'a' and 'z',
// and '@' and '[' those of 'A' and 'Z', so a range that is off by one at either end changes a
// byte.
INSTANTIATE_TEST_SUITE_P(
    Names, PreparedName,
    testing::Values(
        NameCase{"Plain", "story.txt", "story.txt", "STORY.TXT"},
        NameCase{"MixedCase", "Dir/Story.Txt", "Dir/Story.Txt", "DIR/STORY.TXT"},
        // Only a to z change; the bytes next to them, and bytes 80h-FFh, do not.
        NameCase{"OnlyAToZ", "`az{\x81\xe1@[", "`az{\x81\xe1@[", "`AZ{\x81\xe1@["},
        // Nothing is trimmed and no extension is added.
        NameCase{"Spaces", " a b ", " a b ", " A B "},
        NameCase{"Exactly255", std::string(255, 'x'), std::string(255, 'x'), std::string(255, 'X')},
        NameCase{"LongerIsCut", long_name, long_name.substr(0, 255), std::string(254, 'A') + "B"},
        // The wildcard check looks at the cut name only.
        NameCase{"WildcardPastTheCut", std::string(255, 'y') + "*?", std::string(255, 'y'),
                 std::string(255, 'Y')}),
    fixtures::ByLabel());

// TEST can share the name PreparedName with the fixture above because the table's tests are
// registered under the prefixed suite Names/PreparedName; GoogleTest does not allow two fixture
// classes in one suite.
TEST(PreparedName, ANameOf300BytesIsUsedAsItsFirst255) {
  fakes::FakeConsole c;
  files::Files files;
  std::string typed;
  // The letters cycle, so the result shows which bytes were kept and not just how many: the last
  // one kept, at index 254, is 254 % 26 = 20, a 'u'.
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  files::PreparedName prepared;
  raised_by(c, files, [&] { prepared = files::prepare_file_name(typed); });
  EXPECT_EQ(prepared.name, typed.substr(0, 255));
}

// The parameter is a std::string so that it can carry a byte 0: "rapport\0.txt" is given with its
// length, 7 + 1 + 4 = 12, as a bare literal would end at the 0. The row of 254 letters and a '*'
// puts the wildcard at byte 255, the last one kept, so it still counts.
class RefusedName : public testing::TestWithParam<std::string> {};

TEST_P(RefusedName, Is64BeforeAnyFileIsTouched) {
  fakes::FakeConsole c;
  files::Files files;
  // Counted after `files` is made, so that only requests made by the refused call itself could
  // change the number.
  const unsigned before = files.gateway.os_requests_made();
  EXPECT_EQ(raised_by(
                c, files, [&] { files::prepare_file_name(GetParam()); }, 559),
            (Raised{64, 559}));
  EXPECT_EQ(files.gateway.os_requests_made(), before);
}

// A byte 0 (a key without a code, such as a character the code page lacks)
// would end the name early for the file system: the whole name is refused.
INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         testing::Values("", "*.TXT", "A?", "*", "?", "a*b", "dir/?.txt",
                                         std::string(254, 'a') + "*", std::string(1, '\0'),
                                         std::string("rapport\0.txt", 12), std::string(254, 'a') + '\0'));

// The file system receives a name in the locale's characters: in a UTF-8
// locale each byte 80h-FFh as the UTF-8 form of its glyph, in any other the
// bytes as they are. The 255-byte cut applies to the typed bytes.
struct LocaleCase {
  const char* label;
  const char* locale;
  // Code page 437 bytes, as they are typed: 82h is e acute.
  std::string typed;
  std::string name;
};

std::ostream& operator<<(std::ostream& out, const LocaleCase& c) { return out << c.label; }

class NameInLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(NameInLocale, ReachesTheFileSystemInTheLocalesCharacters) {
  const LocaleCase& c = GetParam();
  // Must be set before the name is prepared and stay in scope until then, since the conversion
  // depends on the character set of the current locale.
  const fixtures::CtypeLocale locale(c.locale);
  // Stops here if the system lacks the locale, as the comparison below would then test some other
  // character set.
  ASSERT_TRUE(locale.found()) << c.locale;
  fakes::FakeConsole console;
  files::Files files;
  files::PreparedName prepared;
  EXPECT_EQ(raised_by(console, files, [&] { prepared = files::prepare_file_name(c.typed); }), (Raised{}));
  EXPECT_EQ(prepared.name, c.name);
}

// Bytes 01h and 7Fh stay as they are although the screen has glyphs for them; only the high half
// is converted. In Utf8CutBeforeConverting, 256 typed bytes are cut to 255 and each becomes two,
// which gives 510 bytes: the limit does not hold for the converted name.
INSTANTIATE_TEST_SUITE_P(
    Names, NameInLocale,
    testing::Values(LocaleCase{"Utf8Accents", "C.UTF-8", "caf\x82.txt", "caf\u00e9.txt"},
                    LocaleCase{"Utf8Accents2", "C.UTF-8", "r\x82sum\x82", "r\u00e9sum\u00e9"},
                    LocaleCase{"Utf8ThreeByteGlyphs", "C.UTF-8", "\xc9\xcd\xbb", "\u2554\u2550\u2557"},
                    LocaleCase{"Utf8NoBreakSpace", "C.UTF-8", "\xff", "\u00a0"},
                    LocaleCase{"Utf8AsciiAndControlsStay", "C.UTF-8", "Ab\x01\x7f~", "Ab\x01\x7f~"},
                    LocaleCase{"Utf8CutBeforeConverting", "C.UTF-8", std::string(256, '\x82'),
                               [&] {
                                 std::string name;
                                 for (int i = 0; i < 255; ++i) name += "\u00e9";
                                 return name;
                               }()},
                    LocaleCase{"CLocalePassesTheBytes", "C", "caf\x82.txt", "caf\x82.txt"}),
    fixtures::ByLabel());

struct DeviceCase {
  std::string typed;
  // nullopt means that the name is an ordinary file name.
  std::optional<Kind> kind;
};

// The quotes make a leading space visible, as in ' SCRN:'.
std::ostream& operator<<(std::ostream& out, const DeviceCase& c) { return out << "'" << c.typed << "'"; }

class DeviceName : public testing::TestWithParam<DeviceCase> {};

// The device test gets `upper_case`, not `name`: "lpt1:abc" becomes "LPT1:ABC", whose first five
// bytes "LPT1:" match, while "./SCRN:" gives "./SCR" and matches nothing.
TEST_P(DeviceName, IsTestedOnTheFirstFiveBytesOfThePreparedName) {
  fakes::FakeConsole c;
  files::Files files;
  files::PreparedName prepared;
  raised_by(c, files, [&] { prepared = files::prepare_file_name(GetParam().typed); });
  EXPECT_EQ(files::named_device_kind(prepared.upper_case), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceName,
    testing::Values(
        // The eleven, in table order.
        DeviceCase{"NULL:", Kind::null_device}, DeviceCase{"KYBD:", Kind::keyboard},
        DeviceCase{"SCRN:", Kind::screen}, DeviceCase{"CONS:", Kind::console_output},
        DeviceCase{"LPT1:", Kind::printer_1}, DeviceCase{"LPT2:", Kind::printer_2},
        DeviceCase{"LPT3:", Kind::printer_3}, DeviceCase{"COM1:", Kind::serial_port_1},
        DeviceCase{"COM2:", Kind::serial_port_2}, DeviceCase{"COM3:", Kind::serial_port_3},
        DeviceCase{"COM4:", Kind::serial_port_4},
        // Lower case matches, since the name is prepared first.
        DeviceCase{"scrn:", Kind::screen}, DeviceCase{"Kybd:", Kind::keyboard},
        // Bytes after the fifth play no part.
        DeviceCase{"lpt1:abc", Kind::printer_1}, DeviceCase{"NULL:x.txt", Kind::null_device},
        DeviceCase{"com2:9600,n,8,1", Kind::serial_port_2},
        // Without the colon, shorter, or not at the start: a file name.
        DeviceCase{"SCRN", std::nullopt}, DeviceCase{"scrn", std::nullopt}, DeviceCase{"NUL:", std::nullopt},
        DeviceCase{"LPT4:", std::nullopt}, DeviceCase{"COM5:", std::nullopt},
        DeviceCase{"COM0:", std::nullopt}, DeviceCase{" SCRN:", std::nullopt},
        DeviceCase{"./SCRN:", std::nullopt}, DeviceCase{"SCRN;", std::nullopt},
        DeviceCase{"CON:", std::nullopt}, DeviceCase{"s", std::nullopt}));

// A name shorter than five bytes matches nothing, however it is cut.
TEST(DeviceName, AShortNameMatchesNothing) {
  // These go straight to named_device_kind, because prepare_file_name refuses the empty name with
  // 64 and it would never get this far.
  for (const char* name : {"", "N", "NU", "NUL", "NULL", ":"}) {
    EXPECT_EQ(files::named_device_kind(name), std::nullopt) << name;
  }
}

struct OptionsCase {
  const char* label;
  std::string options;  // after the colon, upper-cased as the prepared name is
  unsigned speed;
  char parity;
  int data_bits;
  int stop_bits;
  // Set by the flag LF. The parser returns it beside the port settings, while the two flags below
  // are part of them.
  bool line_feed;
  // Set by the flag CS.
  bool handshake;
  // Set by the flag RS.
  bool rts_low;
};

std::ostream& operator<<(std::ostream& out, const OptionsCase& c) { return out << c.label; }

class SerialOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(SerialOptions, SetTheFramingInOrderThenTheFlags) {
  const OptionsCase& c = GetParam();
  const auto parsed = files::parse_serial_options(c.options);
  // Has to be an ASSERT: the lines below dereference the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(parsed.has_value()) << "'" << c.options << "'";
  EXPECT_EQ(parsed->settings.speed, c.speed);
  EXPECT_EQ(parsed->settings.parity, c.parity);
  EXPECT_EQ(parsed->settings.data_bits, c.data_bits);
  EXPECT_EQ(parsed->settings.stop_bits, c.stop_bits);
  EXPECT_EQ(parsed->line_feed, c.line_feed);
  EXPECT_EQ(parsed->settings.hardware_handshake, c.handshake);
  EXPECT_EQ(parsed->settings.rts_low, c.rts_low);
}

// Up to four framing positions come first (speed, parity, data bits, stop bits), and an empty or
// missing one keeps its default of 9600, N, 8 or 1. The first flag ends the framing early: in
// "300,E,LF" the third item is a flag, so data and stop bits stay 8 and 1.
INSTANTIATE_TEST_SUITE_P(
    Options, SerialOptions,
    testing::Values(
        OptionsCase{"Defaults", "", 9600, 'N', 8, 1, false, false, false},
        OptionsCase{"Speed", "1200", 1200, 'N', 8, 1, false, false, false},
        OptionsCase{"HighSpeed", "115200", 115200, 'N', 8, 1, false, false, false},
        OptionsCase{"Everything", "2400,E,7,2", 2400, 'E', 7, 2, false, false, false},
        OptionsCase{"ParityOdd", ",O", 9600, 'O', 8, 1, false, false, false},
        OptionsCase{"ParitySpace", ",S", 9600, 'S', 8, 1, false, false, false},
        OptionsCase{"ParityMark", ",M", 9600, 'M', 8, 1, false, false, false},
        OptionsCase{"FiveDataBits", ",,5", 9600, 'N', 5, 1, false, false, false},
        OptionsCase{"EmptyPositionsKeepDefaults", ",,,2", 9600, 'N', 8, 2, false, false, false},
        OptionsCase{"AllEmpty", ",,,", 9600, 'N', 8, 1, false, false, false},
        OptionsCase{"TrailingEmpty", "4800,", 4800, 'N', 8, 1, false, false, false},
        OptionsCase{"LineFeed", "9600,N,8,1,LF", 9600, 'N', 8, 1, true, false, false},
        OptionsCase{"AllFlags", "9600,N,8,1,LF,CS,RS", 9600, 'N', 8, 1, true, true, true},
        OptionsCase{"FlagsInAnyOrder", "9600,N,8,1,RS,LF", 9600, 'N', 8, 1, true, false, true},
        OptionsCase{"FlagsAlone", "CS", 9600, 'N', 8, 1, false, true, false},
        OptionsCase{"FlagsAfterSomeFraming", "300,E,LF", 300, 'E', 8, 1, true, false, false},
        OptionsCase{"FlagsAfterEmptyFraming", ",,,,LF", 9600, 'N', 8, 1, true, false, false}),
    fixtures::ByLabel());

class BadSerialOptions : public testing::TestWithParam<std::string> {};

TEST_P(BadSerialOptions, DoNotParse) {
  EXPECT_EQ(files::parse_serial_options(GetParam()), std::nullopt) << "'" << GetParam() << "'";
}

// The rows sit just outside what is accepted: 4 and 9 data bits, 0 and 3 stop bits, a space on
// either side of the speed. A fifth item has to be a flag, so "9600,N,8,1,2" fails, and after a
// flag neither a number nor an empty item may follow, as in "LF,9600" and "LF,,CS".
INSTANTIATE_TEST_SUITE_P(
    Options, BadSerialOptions,
    testing::Values("9601", "FAST", "-9600", " 9600", "9600 ", "9600,X", "9600,NN", "9600,N,4",
                    "9600,N,9", "9600,N,8,0", "9600,N,8,3", "9600,N,8,1,XX", "9600,N,8,1,2",
                    "LF,9600", "LF,,CS", "LF,X"));

}  // namespace
