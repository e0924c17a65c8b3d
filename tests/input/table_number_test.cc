#include "input/table_number.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Case {
  const char* name;
  std::string text;
  bool decimalComma;
  NumberStatus status;
  double value;  // when a number: compared bit for bit, so -0 differs from 0
};

class TableNumber : public testing::TestWithParam<Case> {};

TEST_P(TableNumber, ReadsTheWholeFieldOrNothing) {
  const Case& c = GetParam();
  constexpr double kUntouched = 12345.0;
  double value = kUntouched;
  EXPECT_EQ(readTableNumber(c.text, c.decimalComma, value), c.status);
  const double expected = c.status == NumberStatus::kNumber ? c.value : kUntouched;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << value;
}

constexpr bool kComma = true;
constexpr NumberStatus kNumber = NumberStatus::kNumber;
constexpr NumberStatus kNot = NumberStatus::kNotNumber;

INSTANTIATE_TEST_SUITE_P(
    Fields, TableNumber,
    testing::Values(
        Case{"Plain", "0.2576", false, kNumber, 0.2576}, Case{"Negative", "-0.5187", false, kNumber, -0.5187},
        Case{"PlusSign", "+1e3", false, kNumber, 1000.0}, Case{"TrailingPoint", "-2.", false, kNumber, -2.0},
        Case{"LeadingPoint", ".5", false, kNumber, 0.5}, Case{"Exponent", "2.5E-2", false, kNumber, 0.025},
        Case{"ExponentWithPlus", "1e+2", false, kNumber, 100.0}, Case{"LeadingZeros", "0010", false, kNumber, 10.0},
        Case{"NeedsDoublePrecision", "0.1000000000000000055511151231257827", false, kNumber, 0.1},
        Case{"HalfwayBetweenDoublesRoundsToEven", "9007199254740993", false, kNumber, 9007199254740992.0},
        Case{"LargestDouble", "1.7976931348623157e308", false, kNumber, std::numeric_limits<double>::max()},
        Case{"SmallestSubnormal", "4.9406564584124654e-324", false, kNumber, std::numeric_limits<double>::denorm_min()},
        // The exact fast path and its edges: 2^53 with 10^22 inside, one more digit or
        // one more power of ten beside it.
        Case{"FastPathLargestSignificand", "9007199254740992e22", false, kNumber, 9007199254740992e22},
        Case{"FastPathLargestPower", "1e22", false, kNumber, 1e22},
        // 20 digits overflow the gathered integer: the value must not wrap (2^64 + 1 is 1).
        Case{"TwentyDigitsDoNotWrap", "18446744073709551617", false, kNumber, 18446744073709551616.0},
        Case{"TwentyDigitsWithAFraction", "1844674407370955161.7", false, kNumber, 1844674407370955161.7},
        Case{"NanUpperCase", "NAN", false, kNot, 0.0}, Case{"NanMixedCase", "nAn", false, kNot, 0.0},
        Case{"BeyondTheFastPathPower", "1e23", false, kNumber, 1e23},
        Case{"FastPathSmallestPower", "1e-22", false, kNumber, 1e-22},
        Case{"BeyondTheFastPathSmallPower", "1e-23", false, kNumber, 1e-23},
        Case{"TwentyOneDigits", "123456789012345678901", false, kNumber, 123456789012345678901.0},
        Case{"LeadingZerosAreNotSignificant", "0.0000000000000000000000000123", false, kNumber, 1.23e-26},
        Case{"NegativeZero", "-0", false, kNumber, -0.0}, Case{"BelowRangeIsZero", "1e-400", false, kNumber, 0.0},
        Case{"BelowRangeNegativeIsNegativeZero", "-1e-400", false, kNumber, -0.0},
        Case{"ZeroWithHugeExponent", "0e999999", false, kNumber, 0.0},
        Case{"BeyondRange", "1e309", false, NumberStatus::kOutOfRange, 0.0},
        Case{"BeyondRangeNegative", "-2e308", false, NumberStatus::kOutOfRange, 0.0},
        Case{"ManyDigitsBeyondRange", "0.00001e314", false, NumberStatus::kOutOfRange, 0.0},
        Case{"TrailingText", "1.5abc", false, kNot, 0.0}, Case{"ExponentWithoutDigits", "1e", false, kNot, 0.0},
        Case{"ExponentSignOnly", "1e+", false, kNot, 0.0}, Case{"Hexadecimal", "0x10", false, kNot, 0.0},
        Case{"NaN", "NaN", false, kNot, 0.0}, Case{"LowerNan", "nan", false, kNot, 0.0},
        Case{"NA", "NA", false, kNot, 0.0}, Case{"Infinity", "inf", false, kNot, 0.0},
        Case{"Empty", "", false, kNot, 0.0}, Case{"SignOnly", "-", false, kNot, 0.0},
        Case{"PointOnly", ".", false, kNot, 0.0}, Case{"TwoSigns", "+-1", false, kNot, 0.0},
        Case{"LeadingBlank", " 1", false, kNot, 0.0}, Case{"TrailingBlank", "1 ", false, kNot, 0.0},
        Case{"CommaWithoutDecimalComma", "0,5", false, kNot, 0.0},
        Case{"DecimalComma", "0,2576", kComma, kNumber, 0.2576},
        Case{"DecimalCommaExponent", "-1,25e-1", kComma, kNumber, -0.125},
        Case{"DecimalCommaPointIsNoMark", "0.5", kComma, kNot, 0.0},
        Case{"DecimalCommaThousands", "1.000,5", kComma, kNot, 0.0},
        Case{"DecimalCommaLongField", "0," + std::string(80, '0') + "1e80", kComma, kNumber, 0.1}),
    test::RowName());

// Against the C library's correctly rounded conversion, on random decimal texts of every
// length and exponent.
TEST(TableNumber, EqualsStrtodOnRandomTexts) {
  std::mt19937_64 random(7);
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    const unsigned long long mantissa = random() % 10000000000000000000ull;
    const int exponent = static_cast<int>(random() % 640) - 330;
    std::snprintf(text, sizeof text, "%.*llue%d", digits, mantissa, exponent);
    double value = 0.0;
    const NumberStatus status = readTableNumber(text, false, value);
    const double reference = std::strtod(text, nullptr);
    if (std::isinf(reference)) {
      ASSERT_EQ(status, NumberStatus::kOutOfRange) << text;
    } else {
      ASSERT_EQ(status, NumberStatus::kNumber) << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(reference)) << text;
    }
  }
}

// The texts the exact fast path takes: fixed-point numbers of up to 19 digits.
TEST(TableNumber, FixedPointEqualsStrtod) {
  std::mt19937_64 random(8);
  char text[64];
  for (int i = 0; i < 1000000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    const int fraction = static_cast<int>(random() % static_cast<unsigned>(digits + 4));
    // `digits` digits, leading zeros and all, the point `fraction` digits from the end.
    const unsigned long long integer = random() % 10000000000000000000ull;
    std::snprintf(text, sizeof text, "%019llu", integer);
    const std::string_view all(text + 19 - digits, static_cast<std::size_t>(digits));
    const std::size_t point = static_cast<std::size_t>(std::max(0, digits - fraction));
    std::string fixed(random() % 2 ? "-" : "");
    fixed.append(all.substr(0, point)).append(".").append(all.substr(point));
    double value = 0.0;
    ASSERT_EQ(readTableNumber(fixed, false, value), NumberStatus::kNumber) << fixed;
    const double reference = std::strtod(fixed.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(reference)) << fixed;
  }
}

struct TimeCase {
  const char* name;
  std::string text;
  bool decimalComma;
  bool number;
  double seconds;
};

class TimeValue : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeValue, ReadsSecondsAndClockTimes) {
  const TimeCase& c = GetParam();
  double value = -1.0;
  EXPECT_EQ(readTimeValue(c.text, c.decimalComma, value) == NumberStatus::kNumber, c.number);
  EXPECT_EQ(value, c.number ? c.seconds : -1.0);
}

INSTANTIATE_TEST_SUITE_P(Fields, TimeValue,
                         testing::Values(TimeCase{"Seconds", "0.001", false, true, 0.001},
                                         TimeCase{"HoursMinutesSeconds", "1:02:03", false, true, 3723.0},
                                         TimeCase{"WithMilliseconds", "0:00:01.250", false, true, 1.25},
                                         TimeCase{"MinutesSeconds", "12:30.5", false, true, 750.5},
                                         TimeCase{"LongHours", "100:00:00", false, true, 360000.0},
                                         TimeCase{"DecimalCommaFraction", "0:00:01,5", true, true, 1.5},
                                         TimeCase{"OneDigitSeconds", "1:02:3", false, false, 0.0},
                                         TimeCase{"SixtyMinutes", "1:60:00", false, false, 0.0},
                                         TimeCase{"SixtySeconds", "1:00:60", false, false, 0.0},
                                         TimeCase{"FourParts", "1:02:03:04", false, false, 0.0},
                                         TimeCase{"EmptyPart", ":02:03", false, false, 0.0},
                                         TimeCase{"SignedPart", "-1:02:03", false, false, 0.0},
                                         TimeCase{"ExponentInSeconds", "1:02e1", false, false, 0.0},
                                         TimeCase{"Word", "noon", false, false, 0.0},
                                         TimeCase{"HoursWithMilliseconds", "6:00:00.001", false, true,
                                                  21600.0 + 0.001}),
                         test::RowName());

TEST(PrintedDecimals, AreTheDigitsAfterTheMarkLessTheExponent) {
  EXPECT_EQ(printedDecimals("0.0015", false), 4);
  EXPECT_EQ(printedDecimals("0,0015", true), 4);
  EXPECT_EQ(printedDecimals("0.0015", true), 0);  // the point is no mark there
  EXPECT_EQ(printedDecimals("1.5e-3", false), 4);
  EXPECT_EQ(printedDecimals("15E+1", false), -1);
  EXPECT_EQ(printedDecimals("1e3", false), -3);
  EXPECT_EQ(printedDecimals("12", false), 0);
  EXPECT_EQ(printedDecimals("-2.", false), 0);
  EXPECT_EQ(printedDecimals("1:02:03.25", false), 2);
  EXPECT_EQ(printedDecimals("6:00:00.001", false), 3);
}

}  // namespace
}  // namespace tavelo
