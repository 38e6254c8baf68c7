// The number reading of an answer line and its conversion to 16 bits. The
// input is the line.
//
// A second, independent reading of the line checks the result. It parses the
// line on its own into an exact form: for "&" lines the 16-bit whole number;
// otherwise the sign, the significant digits kept (the first 18) and the
// decimal exponent P + X, so that the value is 0.DIGITS x 10^(P+X). Then:
//   - "&" forms: the value equals the independently parsed whole number
//     (base 16, 8 or 2; no digit or past 65535 is 0; 16 bits taken as signed);
//   - decimal forms: P + X of 4933 or more gives exactly 2^127 with the sign,
//     -4933 or less gives 0; in between the value is finite, has the number's
//     sign and lies within a few units in the last place of the exact value
//     (rounded by the C library's strtold); where the scaling power of ten is
//     exact in extended precision (at most 10^27) it is the exact value
//     rounded half-to-even, bit for bit;
//   - the 16-bit conversion equals the exact decimal value rounded half to
//     even and checked against -32768..32767, worked out on the digits alone;
//   - the 18-digit rule: one more digit behind 18 or more significant digits
//     changes nothing, and neither does a leading zero;
//   - the conversion of an arbitrary extended value (the input's first ten
//     bytes) equals a rounding worked out with floor.
// Nothing may crash, whatever the line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/number_reading.hpp"
#include "fuzz_support.hpp"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_blanks(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  return i;
}

// ---- The "&" forms.

int base_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// `rest` is what follows the ampersand.
long double expected_based_value(std::string_view rest) {
  int base = 8;
  std::size_t i = 0;
  if (!rest.empty()) {
    const char c = rest[0];
    if (c == 'H' || c == 'h') {
      base = 16;
      i = 1;
    } else if (c == 'O' || c == 'o' || c == 'Q' || c == 'q') {
      i = 1;
    } else if (c == 'B' || c == 'b') {
      base = 2;
      i = 1;
    }
  }
  std::uint32_t value = 0;
  bool any_digit = false;
  bool too_big = false;
  for (; i < rest.size(); ++i) {
    const int digit = base_digit(rest[i]);
    if (digit < 0 || digit >= base) break;
    any_digit = true;
    if (!too_big) {
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
      too_big = value > 65535;
    }
  }
  if (!any_digit || too_big) return 0;
  return value >= 32768 ? static_cast<long double>(value) - 65536 : static_cast<long double>(value);
}

// ---- The decimal form.

struct Decimal {
  bool negative = false;
  std::string digits;    // the significant digits kept: none for zero, at most 18
  long point = 0;        // P + X: the value is 0.digits x 10^point
  int significant = 0;   // significant digits in the line, kept or not
  bool has_point = false;
  std::size_t mantissa_end = 0;   // offset in the line just past the digits and point
  std::size_t mantissa_start = 0; // offset of the first digit or point, after the sign
};

Decimal parse_decimal(std::string_view line, std::size_t i) {
  Decimal d;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    d.negative = line[i] == '-';
    ++i;
  }
  d.mantissa_start = i;
  std::string all_digits;
  long before_point = 0;
  for (; i < line.size(); ++i) {
    if (line[i] == '.') {
      if (d.has_point) break;
      d.has_point = true;
    } else if (is_decimal_digit(line[i])) {
      all_digits += line[i];
      if (!d.has_point) ++before_point;
    } else {
      break;
    }
  }
  d.mantissa_end = i;
  if (all_digits.empty()) return d;  // no digit: 0, and no exponent is read

  long exponent = 0;
  if (i < line.size() && (line[i] == 'E' || line[i] == 'e' || line[i] == 'D' || line[i] == 'd')) {
    ++i;
    bool negative_exponent = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
      negative_exponent = line[i] == '-';
      ++i;
    }
    for (; i < line.size() && is_decimal_digit(line[i]); ++i) {
      exponent = exponent * 10 + (line[i] - '0');
      if (exponent > 9999) exponent = 9999;
    }
    if (negative_exponent) exponent = -exponent;
  }

  const std::size_t first = all_digits.find_first_not_of('0');
  if (first == std::string::npos) return d;  // zero
  d.significant = static_cast<int>(all_digits.size() - first);
  d.digits = all_digits.substr(first, 18);
  d.point = before_point - static_cast<long>(first) + exponent;
  return d;
}

// The exact value rounded half to even, if it lies in -32768..32767.
std::optional<int> expected_integer(const Decimal& d) {
  if (d.digits.empty() || d.point < 0) return 0;  // below 0.1 in magnitude
  if (d.point > 5) return std::nullopt;          // 100000 or more
  const auto whole_digits = static_cast<std::size_t>(d.point);
  long whole = 0;
  for (std::size_t k = 0; k < whole_digits; ++k) {
    whole = whole * 10 + (k < d.digits.size() ? d.digits[k] - '0' : 0);
  }
  const std::string fraction = whole_digits < d.digits.size() ? d.digits.substr(whole_digits) : "";
  if (!fraction.empty()) {
    const bool beyond_half_digit = fraction.find_first_not_of('0', 1) != std::string::npos;
    if (fraction[0] > '5' || (fraction[0] == '5' && beyond_half_digit)) {
      ++whole;
    } else if (fraction[0] == '5' && whole % 2 == 1) {
      ++whole;  // exactly half: to the even one
    }
  }
  const long value = d.negative ? -whole : whole;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int>(value);
}

long double unit_in_last_place(long double x) {
  x = std::fabs(x);
  return std::nextafter(x, std::numeric_limits<long double>::infinity()) - x;
}

void check_decimal(std::string_view line, std::size_t start, long double value) {
  const Decimal d = parse_decimal(line, start);
  const auto integer = console::to_16_bit_integer(value);
  const auto expected = expected_integer(d);
  FUZZ_CHECK(integer.has_value() == expected.has_value());
  if (expected) FUZZ_CHECK(*integer == *expected);

  if (d.digits.empty()) {
    FUZZ_CHECK(value == 0);
  } else if (d.point >= 4933) {
    FUZZ_CHECK(value == (d.negative ? -1 : 1) * std::ldexp(1.0L, 127));
  } else if (d.point <= -4933) {
    FUZZ_CHECK(value == 0);
  } else {
    FUZZ_CHECK(std::isfinite(value));
    FUZZ_CHECK(value != 0);
    FUZZ_CHECK(std::signbit(value) == d.negative);
    const std::string exact = std::string(d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
    const long double rounded = std::strtold(exact.c_str(), nullptr);
    const long scale = d.point - static_cast<long>(d.digits.size());
    if (scale >= -27 && scale <= 27) {
      FUZZ_CHECK(value == rounded);
    } else {
      const long double allowed =
          4 * std::fmax(unit_in_last_place(rounded), std::numeric_limits<long double>::denorm_min());
      FUZZ_CHECK(std::fabs(value - rounded) <= allowed);
    }
  }

  const auto same_value = [value](long double other) {
    return other == value && std::signbit(other) == std::signbit(value);
  };
  // A digit behind the 18th significant one is dropped, wherever it stands.
  if (d.significant >= 18) {
    std::string longer(line);
    const std::string extra = std::string(d.has_point ? "" : ".") + static_cast<char>('0' + line.size() % 10);
    longer.insert(d.mantissa_end, extra);
    FUZZ_CHECK(same_value(console::read_number_answer(longer)));
  }
  // A leading zero is not significant.
  if (!d.digits.empty()) {
    std::string padded(line);
    padded.insert(d.mantissa_start, "0");
    FUZZ_CHECK(same_value(console::read_number_answer(padded)));
  }
}

// ---- The conversion of any extended value.

std::optional<int> expected_rounding(long double x) {
  if (std::isnan(x) || !(std::fabs(x) < 40000)) return std::nullopt;
  const long double whole = std::floor(x);
  const long double rest = x - whole;  // exact at this size
  long double rounded = whole;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(whole, 2.0L) != 0)) rounded = whole + 1;
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<int>(rounded);
}

void check_conversion(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t extended_bytes = 10;
  if (size < extended_bytes) return;
  long double x = 0;
  std::memcpy(&x, data, extended_bytes);
  x += 0.0L;  // an encoding the FPU does not accept becomes a NaN here
  const auto integer = console::to_16_bit_integer(x);
  const auto expected = expected_rounding(x);
  FUZZ_CHECK(integer.has_value() == expected.has_value());
  if (expected) FUZZ_CHECK(*integer == *expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const long double value = console::read_number_answer(line);
  const std::size_t start = skip_blanks(line);
  if (start < line.size() && line[start] == '&') {
    FUZZ_CHECK(value == expected_based_value(line.substr(start + 1)));
    const auto integer = console::to_16_bit_integer(value);
    FUZZ_CHECK(integer.has_value() && *integer == static_cast<int>(value));
  } else {
    check_decimal(line, start, value);
  }
  check_conversion(data, size);
  return 0;
}
