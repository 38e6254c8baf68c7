/*
 * Feeds answer lines to console::read_number_answer and checks the outcome at two stages. A
 * parameterised table sends the long double on through console::to_16_bit_integer and compares the
 * rounded result, or its absence when the number does not fit. The remaining tests compare the
 * long double itself: at the exponent limits, for large and small powers of ten, and for digits a
 * double would lose. They count on long double holding more than a double's 53 bits.
 */
#include "console/number_reading.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

struct NumberCase {
  std::string line;
  std::optional<int> integer;  // none: the answer does not fit (failure 6)
};

class NumberAnswer : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberAnswer, ReadsAndRoundsLikeTheDialogue) {
  const NumberCase& c = GetParam();
  // Reading and rounding are separate steps, so a row tests both: "32767.5" is read as 32767.5,
  // the tie goes to the even 32768, and that is past the 16-bit range, hence none. "-32768.5" ties
  // to -32768 and still fits.
  const auto integer = console::to_16_bit_integer(console::read_number_answer(c.line));
  if (c.integer) {
    ASSERT_TRUE(integer.has_value()) << "'" << c.line << "' should fit";
    EXPECT_EQ(*integer, *c.integer) << "'" << c.line << "'";
  } else {
    // The message may dereference integer because GoogleTest evaluates it just when the
    // expectation fails, which is when there is a value.
    EXPECT_FALSE(integer.has_value()) << "'" << c.line << "' should not fit, gave " << *integer;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NumberAnswer,
    testing::Values(
        // Forms and what ends them.
        NumberCase{"", 0}, NumberCase{"12abc", 12}, NumberCase{"abc", 0}, NumberCase{" 2 ", 2},
        NumberCase{"\t\n 7", 7}, NumberCase{"1,2", 1}, NumberCase{"1 2", 1}, NumberCase{"-0", 0},
        NumberCase{"12dollars", 12}, NumberCase{"+5", 5}, NumberCase{"--5", 0}, NumberCase{"+-5", 0},
        NumberCase{".", 0}, NumberCase{"-", 0}, NumberCase{"E5", 0}, NumberCase{".5E1", 5},
        NumberCase{"1.2.3", 1}, NumberCase{"007", 7}, NumberCase{"0.0001E4", 1},
        // Exponents.
        NumberCase{"1E3", 1000}, NumberCase{"1D2", 100}, NumberCase{"1d2", 100}, NumberCase{"12E-1", 1},
        NumberCase{"1E", 1}, NumberCase{"1E+", 1}, NumberCase{"1E-", 1}, NumberCase{"5e+3", 5000},
        NumberCase{"1E5", std::nullopt}, NumberCase{"1E99999", std::nullopt},
        NumberCase{"1E-99999", 0}, NumberCase{"0E9999", 0}, NumberCase{"-1E4932", std::nullopt},
        NumberCase{"123456789012345678901234E-20", 1235}, NumberCase{"1E28", std::nullopt},
        NumberCase{"-3E40", std::nullopt}, NumberCase{"9E-28", 0}, NumberCase{"-4E-300", 0},
        // Rounding halves to even.
        NumberCase{"1.5", 2}, NumberCase{"2.5", 2}, NumberCase{"0.5", 0}, NumberCase{"-2.5", -2},
        NumberCase{"-0.5", 0}, NumberCase{"3.5", 4}, NumberCase{"2.51", 3}, NumberCase{"-3.5", -4},
        NumberCase{"-2.51", -3}, NumberCase{"0.49999999999999999", 0}, NumberCase{"-32768.49", -32768},
        NumberCase{"-32768.51", std::nullopt}, NumberCase{"32766.5", 32766},
        NumberCase{"32767.4", 32767}, NumberCase{"-32768.5", -32768},
        NumberCase{"32767.5", std::nullopt}, NumberCase{"32768", std::nullopt},
        NumberCase{"99999", std::nullopt}, NumberCase{"-40000", std::nullopt},
        NumberCase{"-32768", -32768}, NumberCase{"-32769", std::nullopt},
        // Only the first 18 significant digits count, and they keep the point's place.
        NumberCase{"2.5000000000000000001", 2}, NumberCase{"0002.5000000000000000001", 2},
        NumberCase{"1000000000000000000000E-21", 1}, NumberCase{"0.000000000000000000025E20", 2},
        // Whole numbers with a base: 16 bits, then signed; no digit or past 65535 is 0.
        NumberCase{"&H7FFF", 32767}, NumberCase{"&hff", 255}, NumberCase{"&B101", 5},
        NumberCase{"&O17", 15}, NumberCase{"&Q17", 15}, NumberCase{"&17", 15}, NumberCase{"&19", 1},
        NumberCase{"&H10000", 0}, NumberCase{"&H", 0}, NumberCase{"&", 0}, NumberCase{"&HFFFF", -1},
        NumberCase{"&H8000", -32768}, NumberCase{"&b2", 0}, NumberCase{"&HFFFFFFFFFFFF", 0},
        NumberCase{"  &H10", 16}, NumberCase{"-&H10", 0}, NumberCase{"&xyz", 0}));

TEST(NumberValue, HugeExponentsStopAtTwoToThe127) {
  // The decimal exponent of the whole number (digits before the point plus
  // the exponent) decides: 4933 or more is 2^127, -4933 or less is 0.
  EXPECT_EQ(console::read_number_answer("1E4932"), std::ldexp(1.0L, 127));
  EXPECT_EQ(console::read_number_answer("-9E99999999"), -std::ldexp(1.0L, 127));
  EXPECT_EQ(console::read_number_answer("1E-4934"), 0.0L);
  // Short of the limits the value is computed.
  EXPECT_GT(console::read_number_answer("1E4931"), std::ldexp(1.0L, 127));
  // 1 - 4933 is -4932, one short of the limit. The value lies below the smallest normal long
  // double, about 3.36E-4932, so it stays above zero only as a subnormal.
  EXPECT_GT(console::read_number_answer("1E-4933"), 0.0L);
}

TEST(NumberValue, PowersOfTenBeyondTheExactOnesStayWithinTheirLastPlaces) {
  // 28 is the first power a 64-bit significand cannot hold exactly, since 5^27 is below 2^64 and
  // 5^28 above it; 4931 is the last one below the upper limit tested above.
  for (const int exponent : {28, 29, 64, 300, 1000, 4095, 4096, 4900, 4931}) {
    const long double expected = std::pow(10.0L, static_cast<long double>(exponent));
    const std::string power = "1E" + std::to_string(exponent);
    // The bound is relative, about 92 times the 80-bit format's epsilon of 1.08E-19.
    EXPECT_LT(std::fabs(console::read_number_answer(power) / expected - 1), 1e-17L) << power;
    const std::string inverse = "1E-" + std::to_string(exponent);
    EXPECT_LT(std::fabs(console::read_number_answer(inverse) * expected - 1), 1e-17L) << inverse;
  }
}

TEST(NumberValue, IsComputedInExtendedPrecision) {
  // 18 digits need more than a double's 53 bits.
  EXPECT_EQ(console::read_number_answer("123456789012345678"), 123456789012345678.0L);
  // Doubles near this number lie 16 apart, so it would become 123456789012345680; the equality
  // above therefore fails for a reader that goes through double.
  EXPECT_NE(static_cast<long double>(static_cast<double>(123456789012345678.0L)), 123456789012345678.0L);
  EXPECT_EQ(console::read_number_answer("0.1"), 1.0L / 10);
}

}  // namespace
