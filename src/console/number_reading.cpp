#include "console/number_reading.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "console/answer_blanks.hpp"

namespace console {

namespace {

constexpr int significant_digits_used = 18;
constexpr int exponent_cap = 9999;
constexpr int decimal_exponent_limit = 4933;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits 0-9, then letters A-Z in either case as 10-35; anything else is no
// digit of any base.
unsigned digit_value(char c) {
  if (is_digit(c)) return static_cast<unsigned>(c - '0');
  const char upper = static_cast<char>(c & ~0x20);
  if (upper >= 'A' && upper <= 'Z') return static_cast<unsigned>(upper - 'A' + 10);
  return 36;
}

long double read_based_number(std::string_view digits) {
  unsigned base = 8;
  if (!digits.empty()) {
    switch (digits.front() & ~0x20) {
      case 'H': base = 16; break;
      case 'O': case 'Q': base = 8; break;
      case 'B': base = 2; break;
      default: base = 0; break;  // no base letter: octal, and this byte is a digit
    }
    if (base == 0) {
      base = 8;
    } else {
      digits.remove_prefix(1);
    }
  }
  unsigned value = 0;
  bool any_digit = false;
  for (const char c : digits) {
    const unsigned digit = digit_value(c);
    if (digit >= base) break;
    any_digit = true;
    if (value <= 0xFFFF) value = value * base + digit;  // past 65535 the number is 0 anyway
  }
  if (!any_digit || value > 0xFFFF) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// digits x 10^exponent, rounded once to the nearest long double: the C
// library reads "DIGITSeEXPONENT", which holds no decimal point and so does
// not depend on the locale. (Not by the maths library's powers, which the
// program would otherwise load at every start for this alone.)
long double scale_by_ten(std::uint64_t digits, int exponent) {
  std::array<char, 32> text{};  // 20 digits, 'e', a sign and 5 digits at most
  char* const last = text.data() + text.size() - 1;  // room for the ending 0
  char* end = std::to_chars(text.data(), last, digits).ptr;
  *end++ = 'e';
  end = std::to_chars(end, last, exponent).ptr;
  *end = '\0';
  return std::strtold(text.data(), nullptr);
}

long double read_decimal_number(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::uint64_t digits = 0;  // at most 18 digits: below 10^18
  int digits_used = 0;
  int digits_before_point = 0;  // significant ones, used or dropped
  int zeros_after_point = 0;    // between the point and the first significant digit
  bool any_digit = false;
  bool seen_point = false;
  bool seen_significant = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      if (seen_point) break;
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    if (!seen_significant && c == '0') {
      if (seen_point) ++zeros_after_point;
      continue;
    }
    seen_significant = true;
    if (!seen_point) ++digits_before_point;
    if (digits_used < significant_digits_used) {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      ++digits_used;
    }
  }
  if (!any_digit) return 0;

  int exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool negative_exponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negative_exponent = s[i] == '-';
      ++i;
    }
    for (; i < s.size() && is_digit(s[i]); ++i) {
      exponent = std::min(exponent * 10 + (s[i] - '0'), exponent_cap);
    }
    if (negative_exponent) exponent = -exponent;
  }
  // Zero stays zero, whatever its exponent.
  if (!seen_significant) return 0;

  const int point = digits_before_point > 0 ? digits_before_point : -zeros_after_point;
  const int magnitude = point + exponent;
  long double value = 0;
  if (magnitude >= decimal_exponent_limit) {
    value = 0x1p127L;
  } else if (magnitude > -decimal_exponent_limit) {
    value = scale_by_ten(digits, magnitude - digits_used);
  }
  return negative ? -value : value;
}

}  // namespace

long double read_number_answer(std::string_view line) {
  line.remove_prefix(count_leading_blanks(line));
  if (!line.empty() && line.front() == '&') return read_based_number(line.substr(1));
  return read_decimal_number(line);
}

std::optional<std::int16_t> to_16_bit_integer(long double value) {
  // Far outside, or not a number: nothing to round.
  if (!(value > -32769.0L && value < 32768.0L)) return std::nullopt;
  // To the nearest whole number, halves to the even one, as the default
  // rounding mode does.
  auto whole = static_cast<long>(value);  // toward zero
  const long double rest = value - static_cast<long double>(whole);  // exact at this size
  const bool odd = whole % 2 != 0;
  if (rest > 0.5L || (rest == 0.5L && odd)) ++whole;
  if (rest < -0.5L || (rest == -0.5L && odd)) --whole;
  if (whole < -32768 || whole > 32767) return std::nullopt;
  return static_cast<std::int16_t>(whole);
}

}  // namespace console
