// The text reading of an answer line. The input is the line.
// Checks, for every line: the answer is the piece of the line that starts
// after the leading spaces, tabs and line feeds (and after the opening quote
// when one stands there); a quoted answer holds no double quote and ends at
// the closing quote or the line's end; an unquoted one holds no comma, does
// not start with a blank, and ends at a comma or the line's end. Text
// equality agrees with comparing the bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text_reading.hpp"
#include "fuzz_support.hpp"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const base::Text answer = console::read_text_answer(line);

  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  const bool quoted = start < line.size() && line[start] == '"';
  if (quoted) ++start;

  FUZZ_CHECK(answer.size() <= line.size() - start);
  FUZZ_CHECK(line.substr(start, answer.size()) == answer);
  const std::size_t end = start + answer.size();
  if (quoted) {
    FUZZ_CHECK(answer.find('"') == base::Text::npos);
    FUZZ_CHECK(end == line.size() || line[end] == '"');
  } else {
    FUZZ_CHECK(answer.find(',') == base::Text::npos);
    FUZZ_CHECK(answer.empty() || !is_blank(answer.front()));
    FUZZ_CHECK(end == line.size() || line[end] == ',');
  }

  FUZZ_CHECK(console::texts_equal(answer, answer));
  FUZZ_CHECK(console::texts_equal(line, answer) == (line == answer));
  if (!answer.empty()) {
    base::Text changed = answer;
    changed.back() = static_cast<char>(changed.back() ^ 0x20);  // a change of case, or of any byte
    FUZZ_CHECK(!console::texts_equal(answer, changed));
    FUZZ_CHECK(!console::texts_equal(answer, answer.substr(1)));
  }
  return 0;
}
