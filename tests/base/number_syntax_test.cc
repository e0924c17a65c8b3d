/*
 * Pins down how text becomes floats and integers: which prefix counts as a number, how it rounds,
 * and what the target holds when there is no number. The float tests go through one helper that
 * returns the found flag, the characters consumed and the target's final value, so both float
 * tables and the tests on long and random texts look at the same result. The integer table calls
 * its reader directly. Expected values are literals, except on random texts, where strtof supplies
 * them.
 */
#include "base/number_syntax.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Read {
  bool found;
  std::size_t consumed;
  float value;
};

// The start value -7 is no expected result of the conversion table, so a reader that reports
// success without storing anything fails there. The consumed length runs from the first character
// of the text to the returned pointer, so skipped blanks and the sign count too: "\r\v\f 2" gives
// 5.
Read read(std::string_view text, float initial = -7.0f) {
  float value = initial;
  const NumberResult r = readFloat(text.data(), text.data() + text.size(), value);
  return {r.found, static_cast<std::size_t>(r.ptr - text.data()), value};
}

constexpr float kInf = std::numeric_limits<float>::infinity();

struct FloatCase {
  const char* name;
  std::string_view text;
  float value;
  std::size_t consumed;
};

class ReadFloatTable : public testing::TestWithParam<FloatCase> {};

TEST_P(ReadFloatTable, ConvertsTheLongestNumberPrefix) {
  const FloatCase& c = GetParam();
  const Read r = read(c.text);
  EXPECT_TRUE(r.found);
  // The bits are compared because == calls 0 and -0 equal: "-1e-50" must give the zero whose sign
  // bit is set.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r.value), std::bit_cast<std::uint32_t>(c.value));
  EXPECT_EQ(r.consumed, c.consumed);
}

// The large cases surround the point halfway between FLT_MAX and 2^128, about
// 3.40282356779733662e38: a text ending in 3366 lies below it and gives FLT_MAX, one ending in
// 3367 lies above it and gives infinity. An exponent without digits is no part of the number, so
// "1e+" consumes only the 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFloatTable,
    testing::Values(
        FloatCase{"Plain", "1.5", 1.5f, 3}, FloatCase{"TrailingPoint", "-2.", -2.0f, 3},
        FloatCase{"LeadingPoint", ".5", 0.5f, 2}, FloatCase{"PlusSignAndExponent", "+1e3", 1000.0f, 4},
        FloatCase{"UpperCaseNegativeExponent", "2.5E-2", 0.025f, 6}, FloatCase{"TrailingLetters", "1.5abc", 1.5f, 3},
        FloatCase{"ExponentWithoutDigits", "1e", 1.0f, 1}, FloatCase{"ExponentSignWithoutDigits", "1e+", 1.0f, 1},
        FloatCase{"NoHexadecimal", "0x10", 0.0f, 1}, FloatCase{"OverflowIsInfinity", "1e39", kInf, 4},
        FloatCase{"NegativeOverflow", "-1e39", -kInf, 5}, FloatCase{"HugeExponent", "1e9999999999", kInf, 12},
        FloatCase{"ExponentBeyondSixtyFourBits", "1e9223372036854775808", kInf, 21},
        FloatCase{"NegativeExponentBeyondSixtyFourBits", "1e-9223372036854775809", 0.0f, 22},
        // Out of range either way only through the digits beside the exponent: 1e45 and 1e-46.
        FloatCase{"FiftyIntegerZerosOverANegativeExponent",
                  "1"
                  "00000000000000000000000000000000000000000000000000"
                  "e-5",
                  kInf, 54},
        FloatCase{"FiftyLeadingFractionZerosUnderAPositiveExponent",
                  "0."
                  "00000000000000000000000000000000000000000000000000"
                  "1e5",
                  0.0f, 55},
        FloatCase{"UnderflowIsZero", "1e-50", 0.0f, 5}, FloatCase{"NegativeUnderflowKeepsSign", "-1e-50", -0.0f, 6},
        FloatCase{"HugeNegativeExponent", "5e-9999999999", 0.0f, 13},
        FloatCase{"ZeroWithHugeExponent", "0e9999999999", 0.0f, 12}, FloatCase{"NegativeZero", "-0", -0.0f, 2},
        FloatCase{"SmallestSubnormal", "1.401298464324817e-45", 0x1p-149f, 21},
        FloatCase{"HalfSmallestSubnormalRoundsToEvenZero", "7.006492321624085e-46", 0.0f, 21},
        FloatCase{"AboveHalfSmallestSubnormal", "7.0065e-46", 0x1p-149f, 10},
        FloatCase{"LargestFloat", "3.4028234663852886e38", FLT_MAX, 21},
        FloatCase{"JustBelowOverflowBoundary", "3.4028235677973366e38", FLT_MAX, 21},
        FloatCase{"OverflowBoundaryRoundsUp", "3.4028235677973367e38", kInf, 21},
        FloatCase{"TieRoundsToEven", "16777217", 16777216.0f, 8},
        FloatCase{"AboveTieRoundsUp", "16777217.000000001", 16777218.0f, 18},
        FloatCase{"LeadingWhiteSpace", "\r\v\f 2", 2.0f, 5}, FloatCase{"LeadingVerticalTab", "\v-1.5", -1.5f, 5},
        FloatCase{"SecondPointEnds", "1.2.3", 1.2f, 3}, FloatCase{"InfinityWordIsNoNumberAfterSign", "1inf", 1.0f, 1}),
    test::RowName());

struct NoNumberCase {
  const char* name;
  std::string_view text;
};

class ReadFloatNoNumber : public testing::TestWithParam<NoNumberCase> {};

// The target starts at 42 and must still be 42 afterwards. Consumed must be 0 even where the text
// opens with characters a number may start with, as in "   " or "+.e5", so a failed read returns
// the pointer to the very start.
TEST_P(ReadFloatNoNumber, LeavesTheTargetAlone) {
  const Read r = read(GetParam().text, 42.0f);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.consumed, 0u);
  EXPECT_EQ(r.value, 42.0f);
}

// strtof accepts "inf" and "nan"; here they are refused like other letters.
INSTANTIATE_TEST_SUITE_P(Cases, ReadFloatNoNumber,
                         testing::Values(NoNumberCase{"Letters", "abc"}, NoNumberCase{"Empty", ""},
                                         NoNumberCase{"SignAlone", "-"}, NoNumberCase{"PointAlone", "."},
                                         NoNumberCase{"SignAndPoint", "+.e5"}, NoNumberCase{"Infinity", "inf"},
                                         NoNumberCase{"NotANumber", "nan"}, NoNumberCase{"SpacesOnly", "   "}),
                         test::RowName());

// A number of ten thousand digits must round exactly like a short one: the digits far
// behind the point decide a tie.
TEST(ReadFloat, TenThousandDigitsRoundCorrectly) {
  // 16777217 is 2^24 + 1, midway between the floats 16777216 and 16777218. The zeros add nothing,
  // so this is the exact tie, and it goes to the neighbour with the even significand, 16777216.
  std::string belowTie = "16777217." + std::string(10000, '0');
  EXPECT_EQ(read(belowTie).value, 16777216.0f);
  // The final 1 stands 10001 places behind the point and lifts the value just above the tie. A
  // reader that dropped digits after some fixed count would still answer 16777216.
  std::string aboveTie = "16777217." + std::string(10000, '0') + "1";
  EXPECT_EQ(read(aboveTie).value, 16777218.0f);
  // This is 10^10000, far above FLT_MAX; the fraction below is 10^-10001, far under the smallest
  // subnormal.
  std::string longInteger = "1" + std::string(10000, '0');
  EXPECT_EQ(read(longInteger).value, kInf);
  std::string tinyFraction = "0." + std::string(10000, '0') + "1";
  EXPECT_EQ(read(tinyFraction).value, 0.0f);
}

// glibc's strtof is correctly rounded too; in the "C" locale it reads our syntax the same
// way, so it serves as an independent reference on random decimal texts.
TEST(ReadFloat, AgreesWithTheCLibraryOnRandomTexts) {
  // The fixed seed repeats the same engine sequence on each run, so a failing text comes back when
  // the test is run again with the same standard library.
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<int> digitCount(1, 30);
  std::uniform_int_distribution<int> digit(0, 9);
  // With up to 11 integer digits in front, these exponents reach overflow at the upper end and
  // subnormals and zero at the lower one.
  std::uniform_int_distribution<int> exponent(-60, 45);
  for (int i = 0; i < 200000; ++i) {
    std::string text = (random() & 1) ? "-" : "";
    // The remainder lies between 0 and 11; a draw of 12 or 24 gives 0, so some texts begin with
    // the point. The fraction has at least one digit, so each text holds a number.
    const int intDigits = digitCount(random) % 12;
    for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + digit(random));
    text += '.';
    const int fracDigits = digitCount(random);
    for (int d = 0; d < fracDigits; ++d) text += static_cast<char>('0' + digit(random));
    if (random() & 1) text += "e" + std::to_string(exponent(random));
    const float expected = std::strtof(text.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(read(text).value), std::bit_cast<std::uint32_t>(expected)) << text;
  }
}

// The value is what the target holds afterwards, also when no number is found: those rows expect
// the 99 the test puts there beforehand.
struct IntCase {
  const char* name;
  std::string_view text;
  bool found;
  int value;
};

class ReadIntegerTable : public testing::TestWithParam<IntCase> {};

TEST_P(ReadIntegerTable, ReadsLikePercentD) {
  const IntCase& c = GetParam();
  int value = 99;
  const NumberResult r = readInteger(c.text.data(), c.text.data() + c.text.size(), value);
  EXPECT_EQ(r.found, c.found);
  EXPECT_EQ(value, c.value);
}

// Twenty nines exceed even 64 bits, so the saturating rows also catch a reader that lets a wider
// accumulator wrap before it clamps to int.
INSTANTIATE_TEST_SUITE_P(Cases, ReadIntegerTable,
                         testing::Values(IntCase{"Plain", "12", true, 12}, IntCase{"TrailingText", "12abc", true, 12},
                                         IntCase{"PointStops", "3.7", true, 3}, IntCase{"Negative", "-2", true, -2},
                                         IntCase{"Plus", "+5", true, 5}, IntCase{"LeadingBlanks", "  \t7", true, 7},
                                         IntCase{"LeadingVerticalTab", "\v7", true, 7},
                                         IntCase{"Letters", "abc", false, 99}, IntCase{"SignAlone", "-", false, 99},
                                         IntCase{"Largest", "2147483647", true, INT_MAX},
                                         IntCase{"SaturatesHigh", "99999999999999999999", true, INT_MAX},
                                         IntCase{"Smallest", "-2147483648", true, INT_MIN},
                                         IntCase{"SaturatesLow", "-99999999999999999999", true, INT_MIN}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
