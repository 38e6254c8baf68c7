// Names and values that hold any byte from 01h to FFh, on the command line:
// each failure is one line and each usage error its two, with no control
// byte, valid in the locale (ASCII in C), and the word quoted in the message
// gives a shell back the very bytes given.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "batch_run.hpp"
#include "scratch_dir.hpp"
#include "test_locales.hpp"
#include "utf8.hpp"

namespace {

using e2e::BatchOptions;
using e2e::BatchRun;
using e2e::run_batch;
using scratch::read_file;
using scratch::ScratchDir;
using scratch::write_file;

using Words = std::vector<std::string>;

// One fuzzed command line and what its message must be: for a usage error
// the text around the quoted word; for a failure any report line.
struct Fuzzed {
  Words words;
  int status;
  std::string shown;   // the bytes that the quoted word stands for
  std::string before{};  // a usage error's text before the word
  std::string after{};   // and after it
};

constexpr std::string_view try_help = "Try 'mkbook --help'.";

// Bytes from 01h to FFh, `forced` among them, so that every byte is tried.
std::string random_bytes(std::mt19937& random, char forced) {
  std::string bytes;
  const auto length = random() % 20;
  for (std::uint32_t k = 0; k < length; ++k) bytes += static_cast<char>(1 + random() % 255);
  bytes.insert(random() % (bytes.size() + 1), 1, forced);
  return bytes;
}

// Printable ASCII that a shell takes specially: the quotes without escapes.
std::string random_shell_text(std::mt19937& random) {
  constexpr std::string_view alphabet = " '\"$`\\!*?;&|<>(){}[]#~=%^ab";
  std::string text;
  const auto length = 1 + random() % 12;
  for (std::uint32_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
  return text;
}

Fuzzed fuzzed(unsigned kind, const std::string& r) {
  constexpr std::string_view our_letters = "hVtisov-";
  switch (kind % 6) {
    case 0:
      return {{"-o", "out.txt", "n" + r}, 1, "n" + r};
    case 1:
      return {{"-o", "nodir/" + r, "story.txt"}, 1, "nodir/" + r};
    case 2: {
      const bool a_style = r == "1" || r == "2" || r == "book" || r == "lyrical";
      const std::string value = a_style ? "x" + r : r;
      return {{"-s", value, "story.txt"}, 2, value, "mkbook: unknown style ", ": book, lyrical, 1 or 2"};
    }
    case 3: {
      const std::string word = "--x" + r;
      return {{word, "story.txt"}, 2, word.substr(0, word.find('=')), "mkbook: unknown option ", ""};
    }
    case 4: {
      const char letter = our_letters.find(r.front()) == std::string_view::npos ? r.front() : 'x';
      return {{std::string("-") + letter + r, "story.txt"}, 2, std::string("-") + letter,
              "mkbook: unknown option ", ""};
    }
    default:
      return {{"story.txt", "n" + r}, 2, "n" + r, "mkbook: one text file only: ", " is one too many"};
  }
}

// Bytes as a test report may show them: printable ASCII, else \xHH.
std::string visible(std::string_view bytes) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string shown;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code >= 0x7F) {
      shown += std::string("\\x") + hex[code >> 4] + hex[code & 15];
    } else {
      shown += byte;
    }
  }
  return shown;
}

std::string describe(const Words& words) {
  std::string all = "mkbook";
  for (const auto& word : words) all += " [" + visible(word) + "]";
  return all;
}

// The quoted word of the message's first line, or why there is none.
std::string quoted_word(const Fuzzed& c, std::string_view line) {
  if (c.status == 2) {
    if (!line.starts_with(c.before) || !line.ends_with(c.after)) return "";
    return std::string(line.substr(c.before.size(), line.size() - c.before.size() - c.after.size()));
  }
  // "mkbook: Error N at pgm-ctr: P: ", then the word.
  constexpr std::string_view site = " at pgm-ctr: ";
  const std::size_t at = line.find(site);
  if (!line.starts_with("mkbook: Error ") || at == std::string_view::npos) return "";
  const std::size_t digits_end = line.find_first_not_of("0123456789", at + site.size());
  if (digits_end == at + site.size() || line.substr(digits_end, 2) != ": ") return "";
  const std::size_t start = digits_end + 2;
  const std::size_t end = line.rfind(": ");  // before what the number means
  return end > start ? std::string(line.substr(start, end - start)) : "";
}

// What a shell in `locale` makes of each word: one printf per line.
std::vector<std::string> shell_reading(const std::vector<std::string>& words, const std::string& locale,
                                       const ScratchDir& dir) {
  std::string script;
  for (const auto& word : words) script += "printf '%s\\0' " + word + "\n";
  write_file(dir / "read.sh", script);
  const std::string command = "LC_ALL=" + locale + " bash " + (dir / "read.sh").string() + " >" +
                              (dir / "read.out").string();
  if (std::system(command.c_str()) != 0) return {};
  std::vector<std::string> read;
  const std::string out = read_file(dir / "read.out").value_or("");
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\0', at);
    read.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return read;
}

TEST(DiagnosticQuotingE2e, EveryByteInANameOrValueIsQuotedOnOneLineValidInTheLocale) {
  for (const std::string locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    ScratchDir dir("diagnostic-quoting");
    write_file(dir / "story.txt", "Hello, world\r\n");
    BatchOptions options{.cwd = dir.path().string(), .env = {"LC_ALL=" + locale}};
    std::mt19937 random(19);  // the same command lines every run
    std::vector<std::string> words;
    std::vector<std::string> shown;
    for (unsigned n = 0; n < 2 * 255; ++n) {
      const unsigned half = n / 2;
      const Fuzzed c = fuzzed(half, n % 2 == 0 ? random_bytes(random, static_cast<char>(1 + half))
                                               : random_shell_text(random));
      SCOPED_TRACE(describe(c.words));
      const BatchRun run = run_batch(c.words, options);
      EXPECT_TRUE(run.status.exited_with(c.status)) << run.status;
      const std::string& err = run.err;
      const std::size_t line_end = err.find('\n');
      ASSERT_NE(line_end, std::string::npos) << visible(err);
      const std::string rest = err.substr(line_end + 1);
      EXPECT_EQ(rest, c.status == 2 ? std::string(try_help) + "\n" : "") << visible(err);
      for (std::size_t k = 0; k < line_end; ++k) {
        const auto code = static_cast<unsigned char>(err[k]);
        ASSERT_FALSE(code < 0x20 || code == 0x7F) << visible(err);
        if (locale == "C") {
          ASSERT_LT(code, 0x80) << visible(err);
        }
      }
      if (locale != "C") {
        EXPECT_NO_THROW(utf8::decode(err)) << visible(err);
      }
      words.push_back(quoted_word(c, std::string_view(err).substr(0, line_end)));
      ASSERT_FALSE(words.back().empty()) << visible(err);
      shown.push_back(c.shown);
    }
    EXPECT_EQ(shell_reading(words, locale, dir), shown);
  }
}

// In KOI8-R, whose letters include 80h-9Fh, a failure's name and a usage
// error's value still show those bytes escaped: an 8-bit terminal takes 9Bh
// as CSI.
TEST(DiagnosticQuotingE2e, AC1ByteOfASingleByteSetIsEscaped) {
  const std::string locale = "ru_RU.KOI8-R";
  ScratchDir dir("diagnostic-quoting");
  write_file(dir / "story.txt", "Hello, world\r\n");
  const std::string locpath = test_locales::locpath_for(locale);
  const BatchOptions options{.cwd = dir.path().string(),
                             .env = {"LC_ALL=" + locale, locpath.empty() ? "LOCPATH" : "LOCPATH=" + locpath}};
  struct Case {
    Words words;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-o", "\x9b[31m/x", "story.txt"}, "mkbook: Error 76 at pgm-ctr: 791: $'\\233[31m/x': path does not exist\n"},
      {{"-s", "\x9b" "2J", "story.txt"},
       "mkbook: unknown style $'\\2332J': book, lyrical, 1 or 2\n" + std::string(try_help) + "\n"},
  };
  for (const Case& c : cases) {
    const BatchRun run = run_batch(c.words, options);
    EXPECT_EQ(visible(run.err), visible(c.err)) << describe(c.words);
  }
}

}  // namespace
