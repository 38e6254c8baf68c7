// The program's reading of terminfo's parameter notation gives, for every
// terminal entry on the system, the very strings that libtinfo's tiparm
// gives for the cursor address, the column address and the scroll region.

#include "terminal/terminfo_parameters.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The names of the terminfo entries installed, from the folders libtinfo
// searches by default.
std::set<std::string> installed_entries() {
  std::set<std::string> names;
  for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
      if (entry.is_regular_file(error)) names.insert(entry.path().filename().string());
    }
  }
  return names;
}

// What the program sends of its string: a %c of a multiple of 256 puts a NUL
// in it (a %c of 0 is sent as 80h), where tiparm's C string ends and where
// the program's own c_str() ends it too.
std::string_view up_to_nul(const std::string& bytes) { return std::string_view(bytes).substr(0, bytes.find('\0')); }

// The entry setupterm loaded, let go at the end of its scope: it loads one
// even for an entry that it refuses (a hardcopy terminal).
class LoadedEntry {
 public:
  LoadedEntry() = default;
  ~LoadedEntry() {
    if (cur_term != nullptr) del_curterm(cur_term);
  }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;
};

TEST(TerminfoParameters, GiveWhatTiparmGivesForEveryInstalledEntry) {
  const std::vector<std::pair<int, int>> numbers = {{0, 0}, {0, 79}, {23, 0}, {24, 79}, {9, 10},
                                                    {31, 95}, {99, 131}, {254, 255}, {4095, 4095}};
  std::size_t compared = 0;
  std::set<std::string> entries_compared;
  for (const std::string& name : installed_entries()) {
    const LoadedEntry loaded;
    int status = 0;
    if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) continue;
    for (const char* capability : {"cup", "csr", "hpa"}) {
      const char* format = tigetstr(capability);
      if (format == nullptr || format == reinterpret_cast<const char*>(-1)) continue;
      const std::string kept = format;  // tiparm's result may share its buffer
      for (const auto& [first, second] : numbers) {
        const char* expected = tiparm(kept.c_str(), first, second);
        ASSERT_NE(expected, nullptr) << name << " " << capability;
        EXPECT_EQ(up_to_nul(terminal::with_parameters(kept, first, second)), expected)
            << name << " " << capability << " " << first << "," << second << " of " << kept;
        ++compared;
      }
      entries_compared.insert(name);
    }
  }
  EXPECT_GT(compared, 100U) << "too few terminal entries found to compare";
  // Entries of the full database (ncurses-term) that the small one lacks:
  // a scroll region with %i twice, and a cursor address by %c.
  for (const char* name : {"vt100-s", "ca22851"}) {
    EXPECT_TRUE(entries_compared.contains(name))
        << name << " not installed: scripts/install-deps test installs ncurses-term";
  }
}

// Formats made to reach every rule of libtinfo's reading, each compared with
// what tiparm gives for them. Left out: a static variable (%gA) read before
// the string sets it, which libtinfo keeps from an earlier call and the
// program does not; a %s or %l for which tiparm would take a parameter as a
// string (after a %pN, or where a string without one pops it); a %' at the
// very end, where libtinfo reads past the string.
TEST(TerminfoParameters, ReadEveryFormatAsTiparmDoes) {
  const std::vector<std::string> formats = {
      // %i adds 1 once, to the parameters, not to what was pushed of them.
      "%i%i%p1%d;%p2%d", "%i%p1%d%i%p2%d", "%p1%d%i%p1%d;%p2%d", "%p1%i%d",
      // Without a %p1 to %p9, the parameters are on the stack from the start,
      // as many as the string pops before it pushes (two at most), and %i
      // changes the stack's first two places.
      "%d;%d", "%d;%d;%d", "%i%d;%d", "%i%d", "%c%c", "%+%d", "%{3}%d%d", "%p0%d;%d", "%pa%d", "%px%d;%d",
      "%d%{1}%+%d", "%?%t%d%;%d",
      // What %p, %P, %g, %' and %{ take after them, well formed or not.
      "%p1%p9%d%d", "%p1%Pz%gz%gz%+%d", "%p1%P%d", "%p1%P1%g1%d", "%'A%c", "%''%c", "%'A", "%{12a%d", "%{}%d",
      "%{", "%{99999999999}%d",
      // Flags, width and precision: # and space; - only after a colon; +
      // never, as %+ adds; a second dot or a number over 10000 drops them.
      "%p1%5d|%p1%05d|%p1% d|%p1%#x|%p1%#o|%p1%.3d|%p1%:-5d|%p1%10.4d", "%p1%:+d", "%p1%:+5d", "%p1%:-+5d",
      "%p1%-5d", "%p1%::-d", "%p1%-#5x", "%p1%# x", "%p1%5#x", "%p1%5:-x", "%p1%..3d", "%p1%3.2.1d", "%p1%10001d",
      "%p1%123456789012d", "%p1%300d", "%p1%.300x", "%p1%3c|%p2%.2c|", "%5p1%d", "%p1%5%", "%p1%3q%d",
      // %s and %l of a number: an empty string, of length 0.
      "%{5}%5s|", "%{5}%:-3s|", "%{5}%s", "%p1%d%{7}%l%d",
      // A %, or its flags, at the end.
      "%", "abc%", "%p1%5", "%p1%3.",
      // The stack holds 20 numbers; a pop of none gives 0.
      "%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2"
      "%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%+%d",
      "%p1%d%d%c",
      // Arithmetic wraps around.
      "%{2147483647}%{1}%+%d", "%{65536}%{65536}%*%d", "%{0}%{2147483647}%-%{2}%-%d", "%p1%p2%/%d%p1%{0}%m%d",
      // Conditions, nested and chained, and the parts out of place.
      "%?%p1%{5}%=%t%?%p2%{9}%=%tA%eB%;%eC%;", "%?%p1%t1%e%p2%t2%e3%;", "%e%p1%d", "%;%p1%d", "%t%p1%d",
      "%p1%t%p2%d", "%?%p1%t%%e%%%%%;x", "%?%p1%t%5;y%;z"};
  const std::vector<std::pair<int, int>> numbers = {{0, 0}, {5, 9}, {255, 256}, {300, 1}, {-3, 7}};
  for (const std::string& format : formats) {
    for (const auto& [first, second] : numbers) {
      const char* expected = tiparm(format.c_str(), first, second, 0, 0, 0, 0, 0, 0, 0);
      ASSERT_NE(expected, nullptr) << format;
      EXPECT_EQ(up_to_nul(terminal::with_parameters(format, first, second)), expected)
          << first << "," << second << " of " << format;
    }
  }
}

// Formats no installed entry may hold: the notation's corners.
TEST(TerminfoParameters, ReadTheWholeNotation) {
  struct Case {
    const char* format;
    int first;
    int second;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"\033[%i%p1%d;%p2%dH", 0, 0, "\033[1;1H"},
      {"\033Y%p1%' '%+%c%p2%' '%+%c", 2, 3, "\033Y\"#"},
      {"%p1%{10}%/%{16}%*%p1%{10}%m%+%c", 42, 0, "\x42"},
      {"%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 12, 0, "94m"},
      {"%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 3, 0, "33m"},
      {"%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 200, 0, "38;5;200m"},
      {"%p1%03d|%p2%2d|%p1%x|%p1%X|%p1%o", 10, 5, "010| 5|a|A|12"},
      {"%p1%Pa%p2%Pb%gb%ga%-%d", 3, 10, "7"},
      {"%p1%p2%>%t>%e<=%;", 5, 9, "<="},
      {"%p1%!%d%p1%~%d%%", 0, 0, "1-1%"},
      {"%p1%c", 0, 0, "\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::with_parameters(c.format, c.first, c.second), c.expected) << c.format;
}

}  // namespace
