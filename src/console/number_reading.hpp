#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// The value of a number answer, read from the start of the answer line and
// computed in extended precision (long double: a 64-bit mantissa on x86-64).
// Two forms, after leading blanks:
//   &H1F, &O17, &Q17, &B101, &17: a whole number in base 16, 8 or 2 (8 when
//     no base letter follows), taken as 16 bits and then as signed; no digit,
//     or more than 65535, reads as 0;
//   [+|-]digits[.digits][E|D[+|-]digits]: of the significant digits the first
//     18 count; an exponent stays at 9999 once it passes it; a decimal
//     exponent of the whole number of 4933 or more gives 2^127 with the
//     number's sign, of -4933 or less gives 0.
// The number ends at the first byte that does not fit its form; a form with
// no digit gives 0. Nothing is ever refused.
long double read_number_answer(std::string_view line);

// The value rounded to the nearest whole number, halves to the even one;
// none when the result lies outside -32768..32767.
std::optional<std::int16_t> to_16_bit_integer(long double value);

}  // namespace console
