/*
 * Checks the scientific, field and general number forms in three ways: against tables of fixed
 * texts, against the exact forms on random values, and against the C library's printf and strtod.
 * The fast and exact forms could share a mistake, so the last group builds its expectations
 * without either. There exactDigits feeds isTie, and isTie tells libcText whether to switch the
 * rounding mode, since printf by default rounds ties to even while these forms round them away
 * from zero.
 */
#include "output/number_forms.h"
#include "tests/support/number_texts.h"
#include "tests/support/random_sweep.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Widening a float to double is exact, so the forms receive precisely the value these bits encode.
double floatBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
// Rounds to the nearest float first, so asFloat(0.1) is about 0.1000000015, not the double 0.1.
// The forms must round from that value.
double asFloat(double value) { return static_cast<float>(value); }

using test::generalExact;
using test::scientific;
using test::scientificExact;
constexpr auto field = test::scientificField;

// ---------------------------------------------------------------------------------------
// Scientific form: expected texts worked out by hand from the exact binary values.

struct ScientificCase {
  const char* name;
  double value;
  // May lie outside the supported range on purpose: the table expects 30 to write 17 decimals and
  // -3 to write none.
  int decimals;
  const char* expected;
};

class ScientificTable : public testing::TestWithParam<ScientificCase> {};

TEST_P(ScientificTable, FastAndExactWriteTheExpectedText) {
  const ScientificCase& c = GetParam();
  EXPECT_EQ(scientific(c.value, c.decimals), c.expected);
  EXPECT_EQ(scientificExact(c.value, c.decimals), c.expected);
}

// Ties go away from zero: 1.953125 at five decimals lies exactly between 1.95312 and 1.95313 and
// gives the latter, while the next double below gives 1.95312. A carry can lengthen the number, so
// the exponent must follow: 99.5 at one decimal is 9.95e1, rounds to 10.0e1 and is written
// 1.0e+002. The markers for infinity and NaN fill the decimals with zeros from the fifth on, and
// with fewer than four decimals they stay whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScientificTable,
    testing::Values(
        ScientificCase{"One", 1.0, 5, "1.00000e+000"},
        ScientificCase{"NegativeSmallFloat", asFloat(-0.0025), 5, "-2.50000e-003"},
        ScientificCase{"NegativeSmallDouble", -0.0025, 5, "-2.50000e-003"},
        ScientificCase{"FrequencyStepTieAwayFromZero", 0.9765625, 5, "9.76563e-001"},
        ScientificCase{"SecondFrequencyTieAwayFromZero", 1.953125, 5, "1.95313e+000"},
        ScientificCase{"NegativeTieAwayFromZero", -1.953125, 5, "-1.95313e+000"},
        ScientificCase{"JustBelowTie", std::nextafter(1.953125, 0.0), 5, "1.95312e+000"},
        ScientificCase{"JustAboveTie", std::nextafter(1.953125, 2.0), 5, "1.95313e+000"},
        ScientificCase{"Zero", 0.0, 5, "0.00000e+000"},
        ScientificCase{"NegativeZeroHasNoSign", -0.0, 5, "0.00000e+000"},
        ScientificCase{"ZeroNoDecimals", 0.0, 0, "0e+000"}, ScientificCase{"NoDecimalsNoPoint", 1.0, 0, "1e+000"},
        ScientificCase{"NoDecimalsTieUp", 2.5, 0, "3e+000"},
        ScientificCase{"NoDecimalsNegativeTie", -2.5, 0, "-3e+000"},
        ScientificCase{"NoDecimalsOddTie", 3.5, 0, "4e+000"},
        ScientificCase{"NoDecimalsTieBelowOne", 0.25, 0, "3e-001"},
        ScientificCase{"OneDecimalTieUp", 0.125, 1, "1.3e-001"},
        ScientificCase{"OneDecimalOddTie", 0.375, 1, "3.8e-001"}, ScientificCase{"CarryNoDecimals", 9.5, 0, "1e+001"},
        ScientificCase{"CarryOneDecimal", 99.5, 1, "1.0e+002"},
        ScientificCase{"CarryTieFloat", 999999.5, 5, "1.00000e+006"},
        ScientificCase{"CarryTieInteger", 9999995.0, 5, "1.00000e+007"},
        ScientificCase{"CarryNotTieFloat", asFloat(9.999995), 5, "1.00000e+001"},
        ScientificCase{"CarryNotTieDouble", 9.999995, 5, "1.00000e+001"},
        ScientificCase{"SmallestSubnormalFloat", floatBits(0x00000001), 5, "1.40130e-045"},
        ScientificCase{"LargestSubnormalFloat", floatBits(0x007fffff), 5, "1.17549e-038"},
        ScientificCase{"SmallestNormalFloat", floatBits(0x00800000), 5, "1.17549e-038"},
        ScientificCase{"LargestFloat", floatBits(0x7f7fffff), 5, "3.40282e+038"},
        ScientificCase{"OneTenthFloat", asFloat(0.1), 5, "1.00000e-001"},
        ScientificCase{"SmallestSubnormalDouble", 4.9406564584124654e-324, 5, "4.94066e-324"},
        ScientificCase{"SmallestSubnormalDoubleAllDigits", 4.9406564584124654e-324, 17, "4.94065645841246544e-324"},
        ScientificCase{"SmallestSubnormalDoubleNoDecimals", 4.9406564584124654e-324, 0, "5e-324"},
        ScientificCase{"LargestDouble", 1.7976931348623157e308, 5, "1.79769e+308"},
        ScientificCase{"OneTenthDoubleAllDigits", 0.1, 17, "1.00000000000000006e-001"},
        ScientificCase{"TieAtNineteenDigits", 0x1p-27, 17, "7.45058059692382813e-009"},
        ScientificCase{"OtherTieAtNineteenDigits", 0x1p-26, 17, "1.49011611938476563e-008"},
        ScientificCase{"TwoDigitExponentPadded", 1e-10, 5, "1.00000e-010"},
        ScientificCase{"DecimalsAboveMaxClamped", 0.1, 30, "1.00000000000000006e-001"},
        ScientificCase{"DecimalsBelowZeroClamped", 2.5, -3, "3e+000"},
        ScientificCase{"InfinityFiveDecimals", kInf, 5, "1.#INF0e+000"},
        ScientificCase{"NegativeInfinity", -kInf, 5, "-1.#INF0e+000"},
        ScientificCase{"NanTakesMinus", kNan, 5, "-1.#IND0e+000"},
        ScientificCase{"NegativeNanTakesMinus", -kNan, 5, "-1.#IND0e+000"},
        ScientificCase{"InfinityFourDecimalsFitsExactly", kInf, 4, "1.#INFe+000"},
        ScientificCase{"InfinityMarkerNeverCut", kInf, 1, "1.#INFe+000"},
        ScientificCase{"InfinityNoDecimalsKeepsPoint", kInf, 0, "1.#INFe+000"},
        ScientificCase{"NanTwoDecimals", kNan, 2, "-1.#INDe+000"},
        ScientificCase{"InfinitySevenDecimals", kInf, 7, "1.#INF000e+000"}),
    test::RowName());

// ---------------------------------------------------------------------------------------
// The field: "%14.5e" in the spectrum lines.

struct FieldCase {
  const char* name;
  double value;
  int decimals;
  // A minimum, not a limit: text longer than the width is written whole, as -1.00000e+000 is in a
  // field of 4.
  int width;
  const char* expected;
};

class FieldTable : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldTable, RightAlignsWithBlanks) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(field(c.value, c.decimals, c.width), c.expected);
}

// The text of 1.0 has 12 characters, so width 14 leaves two blanks. The minus sign takes one of
// them, which keeps the right edges of a column aligned.
INSTANTIATE_TEST_SUITE_P(Cases, FieldTable,
                         testing::Values(FieldCase{"One", 1.0, 5, 14, "  1.00000e+000"},
                                         FieldCase{"NegativeTakesOneBlank", -0.0025, 5, 14, " -2.50000e-003"},
                                         FieldCase{"FrequencyStep", 0.9765625, 5, 14, "  9.76563e-001"},
                                         FieldCase{"Zero", 0.0, 5, 14, "  0.00000e+000"},
                                         FieldCase{"NegativeZero", -0.0, 5, 14, "  0.00000e+000"},
                                         FieldCase{"Infinity", kInf, 5, 14, "  1.#INF0e+000"},
                                         FieldCase{"NegativeInfinity", -kInf, 5, 14, " -1.#INF0e+000"},
                                         FieldCase{"Nan", kNan, 5, 14, " -1.#IND0e+000"},
                                         FieldCase{"WiderField", 1.0, 5, 20, "        1.00000e+000"},
                                         FieldCase{"TextFillsField", -1.0, 5, 13, "-1.00000e+000"},
                                         FieldCase{"TextLongerThanFieldIsWhole", -1.0, 5, 4, "-1.00000e+000"},
                                         FieldCase{"ZeroWidth", 1.0, 0, 0, "1e+000"}),
                         test::RowName());

// ---------------------------------------------------------------------------------------
// General form: "%g" in the sampling-frequency line and the window.

struct GeneralCase {
  const char* name;
  double value;
  const char* expected;
};

class GeneralTable : public testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralTable, FastExactAndStringWriteTheExpectedText) {
  const GeneralCase& c = GetParam();
  // This overload returns a string; the buffer overload is exercised by
  // WriteNothingPastTheReturnedEnd.
  EXPECT_EQ(formatGeneral(c.value), c.expected);
  EXPECT_EQ(generalExact(c.value), c.expected);
}

// Six significant digits without trailing zeros. The choice between fixed and scientific follows
// the rounded value: 999999.5 rounds to 1000000, which needs a seventh digit, and so becomes
// 1e+006, while the float just below it stays 999999. The lower switch works alike: of two
// adjacent floats just under 0.0001, 0x38d1b710 rounds to 9.99999e-005 and 0x38d1b711 rounds up to
// 0.0001.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralTable,
    testing::Values(
        GeneralCase{"Integer", 8000.0, "8000"}, GeneralCase{"Half", 0.5, "0.5"},
        GeneralCase{"SmallestFixed", 0.0001, "0.0001"}, GeneralCase{"SmallestFixedFloat", asFloat(0.0001), "0.0001"},
        GeneralCase{"Million", 1000000.0, "1e+006"}, GeneralCase{"TenMillion", 10000000.0, "1e+007"},
        GeneralCase{"BelowSmallestFixed", 0.00001, "1e-005"},
        GeneralCase{"BelowSmallestFixedFloat", asFloat(0.00001), "1e-005"}, GeneralCase{"Zero", 0.0, "0"},
        GeneralCase{"NegativeZero", -0.0, "0"}, GeneralCase{"Negative", -2.25, "-2.25"},
        GeneralCase{"SixDigitsFixed", 123456.0, "123456"}, GeneralCase{"TieAwayStaysFixed", 123456.5, "123457"},
        GeneralCase{"HundredThousand", 100000.0, "100000"},
        GeneralCase{"LargestFixedFloat", asFloat(999999.4), "999999"},
        GeneralCase{"FloatBelowCarryTie", std::nextafter(999999.5f, 0.0f), "999999"},
        GeneralCase{"CarryTieTurnsScientific", 999999.5, "1e+006"},
        GeneralCase{"JustBelowSmallestFixedFloat", asFloat(0.000099999), "9.9999e-005"},
        GeneralCase{"FloatJustBelowSwitchTie", floatBits(0x38d1b710), "9.99999e-005"},
        GeneralCase{"FloatJustAboveSwitchTie", floatBits(0x38d1b711), "0.0001"},
        GeneralCase{"LeadingZerosAfterPoint", asFloat(0.000123456), "0.000123456"},
        GeneralCase{"FrequencyStepTie", 0.9765625, "0.976563"}, GeneralCase{"PiFloat", asFloat(3.14159265), "3.14159"},
        GeneralCase{"OneTenthFloat", asFloat(0.1), "0.1"},
        GeneralCase{"ScientificRounded", 123456789.0, "1.23457e+008"},
        GeneralCase{"ThreeDigitExponent", 1e100, "1e+100"},
        GeneralCase{"SmallestSubnormalFloat", floatBits(0x00000001), "1.4013e-045"},
        GeneralCase{"LargestDouble", 1.7976931348623157e308, "1.79769e+308"}, GeneralCase{"Infinity", kInf, "1.#INF"},
        GeneralCase{"NegativeInfinity", -kInf, "-1.#INF"}, GeneralCase{"Nan", kNan, "-1.#IND"},
        GeneralCase{"NegativeNan", -kNan, "-1.#IND"}),
    test::RowName());

TEST(NumberForms, WriteNothingPastTheReturnedEnd) {
  const double values[] = {1.0,    -0.0025, 0.0,      kInf, kNan, 999999.5, 4.9406564584124654e-324,
                           8000.0, 0.5,     0.000125, 1e-5, -kInf};
  for (const double value : values) {
    for (int form = 0; form < 5; ++form) {
      // The eight extra characters catch a write beyond kMaxNumberText, and the '#' fill, which
      // none of these values' texts should end with past `end`, shows any stray byte.
      char text[kMaxNumberText + 8];
      std::memset(text, '#', sizeof text);
      // The scientific forms run at 17 decimals and the field at a width of kMaxNumberText, so the
      // longest outputs are tried against the buffer limit.
      char* end = form == 0   ? formatScientific(text, value, 17)
                  : form == 1 ? formatScientificField(text, value, 5, kMaxNumberText)
                  : form == 2 ? formatGeneral(text, value)
                  : form == 3 ? formatScientificExact(text, value, 17)
                              : formatGeneralExact(text, value);
      // Asserted before the scan below, which would check nothing if `end` lay past the array.
      ASSERT_LE(end - text, kMaxNumberText);
      for (const char* p = end; p < text + sizeof text; ++p) EXPECT_EQ(*p, '#') << value;
    }
  }
}

TEST(NumberForms, FieldIsTheFormWithBlanksOnTheLeft) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 100'000; ++i) {
    const auto bits = rng();
    // Every third draw is a NaN, since random bits give a NaN or an infinity only about once in
    // 2048 draws.
    const double value = i % 3 == 0 ? -kNan : std::bit_cast<double>(bits);
    const int decimals = static_cast<int>(bits % (kMaxDecimals + 1));
    const std::string text = scientific(value, decimals);
    // The longest text has 25 characters: sign, digit, point, 17 decimals and a five-character
    // exponent. The unsigned subtraction from 30 therefore cannot wrap.
    ASSERT_EQ(field(value, decimals, 30), std::string(30 - text.size(), ' ') + text);
  }
}

// ---------------------------------------------------------------------------------------
// The fast path against the reference.

// A finite float of any class: normal, subnormal (one draw in sixteen) or zero.
double randomFiniteFloat(std::mt19937_64& rng) {
  for (;;) {
    auto bits = static_cast<std::uint32_t>(rng());
    // Clears the exponent field but keeps sign and fraction, which leaves a subnormal, or a zero
    // if the fraction is zero too. Unforced draws would be subnormal only about once in 256.
    if ((bits & 0xf00) == 0) bits &= 0x807fffffu;
    // An exponent field of all ones means infinity or NaN, so such a draw is thrown away and the
    // loop draws again.
    if ((bits & 0x7f800000u) != 0x7f800000u) return floatBits(bits);
  }
}

// What differs between the fast and the exact forms of `value` at `decimals`, if anything.
std::string fastAgainstExact(double value, int decimals, bool general) {
  // Stays empty when the forms agree. The value is printed as a hexadecimal float, which
  // identifies it exactly, where a rounded decimal might name a neighbour.
  std::ostringstream what;
  if (scientific(value, decimals) != scientificExact(value, decimals)) {
    what << std::hexfloat << value << " decimals " << decimals << ": " << scientific(value, decimals) << " vs "
         << scientificExact(value, decimals);
  } else if (general && formatGeneral(value) != generalExact(value)) {
    what << std::hexfloat << value << ": " << formatGeneral(value) << " vs " << generalExact(value);
  }
  return what.str();
}

TEST(NumberFormsFastPath, MatchesExactOnRandomFloats) {
  EXPECT_EQ(
      test::randomSweep<std::mt19937_64>(
          20240501u, 2'000'000, [](std::mt19937_64& rng) { return fastAgainstExact(randomFiniteFloat(rng), 5, true); }),
      0);
}

TEST(NumberFormsFastPath, MatchesExactOnRandomDoublesAndDecimals) {
  EXPECT_EQ(test::randomSweep<std::mt19937_64>(7u, 200'000,
                                               [](std::mt19937_64& rng) {
                                                 const auto bits = rng();
                                                 const double value = std::bit_cast<double>(bits);
                                                 // An empty text counts as agreement, so infinities
                                                 // and NaNs are passed over here; the tables hold
                                                 // their expected texts.
                                                 if (!std::isfinite(value)) return std::string();
                                                 // The same 64 bits supply the value and the number
                                                 // of decimals, so one draw fixes the whole case. The
                                                 // general form is left out by the last argument.
                                                 return fastAgainstExact(
                                                     value, static_cast<int>(bits % (kMaxDecimals + 1)), false);
                                               }),
            0);
}

// ---------------------------------------------------------------------------------------
// Checks whose expectation comes from the C library, not from the forms themselves.

// The significant digits of the exact expansion, from glibc: exact for every float,
// whose expansions have at most 112 significant digits.
std::string exactDigits(double magnitude) {
  // 120 decimals exceed the 112 digits a float can need, so nothing is rounded off. The text takes
  // at most 127 characters, for a magnitude has no sign.
  char text[160];
  std::snprintf(text, sizeof text, "%.120e", magnitude);
  std::string digits;
  for (const char* p = text; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  // Leaves only digits that matter: 0.375 prints as 3.75000...e-01 and ends as "375". For zero
  // nothing but zeros is found, npos + 1 wraps to 0, and the whole string is erased.
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Whether rounding to `significant` digits meets an exact tie.
bool isTie(double value, int significant) {
  // A tie has exactly one digit beyond those kept, and that digit is 5. So 1.953125, with seven
  // digits, is a tie for six but not for five, where 25 is dropped. Zero has no digits and is
  // never a tie here.
  const std::string digits = exactDigits(std::fabs(value));
  return static_cast<int>(digits.size()) == significant + 1 && digits.back() == '5';
}

// glibc's text with the exponent widened to three digits. glibc rounds exactly in the
// current rounding mode, to nearest with ties to even by default; on a tie, rounding
// away from zero is rounding towards the value's own infinity.
std::string libcText(const char* format, double value, int precision, bool tie) {
  // Directed rounding would spoil results that are not ties, so it is set only when the caller has
  // found one. For -1.953125 rounding downward gives -1.95313, away from zero as the forms do.
  if (tie) std::fesetround(value < 0 ? FE_DOWNWARD : FE_UPWARD);
  char text[80];
  std::snprintf(text, sizeof text, format, precision, value);
  // The mode belongs to the thread and would otherwise stay in force for later arithmetic and for
  // the forms under test.
  std::fesetround(FE_TONEAREST);
  std::string result = text;
  const auto e = result.find('e');
  // A two-digit exponent such as e-05 is four characters long. Fixed texts from %g have no 'e',
  // and three-digit exponents are already wide enough; both are returned unchanged.
  if (e == std::string::npos || result.size() - e != 4) return result;
  // Keeps the 'e' and its sign, then puts one zero before the digits: 1e-05 becomes 1e-005.
  return result.substr(0, e + 2) + '0' + result.substr(e + 2);
}

// Odd multiples of negative powers of two with few digits (floats, all of them): every
// one ends in 5, so it is a tie for one significant digit less than it has, and for two
// digits less the guard digits read 50.
double randomShortDyadic(std::mt19937_64& rng) {
  // Doubling and adding one makes k odd, so the fraction cannot be reduced and `shift` really is
  // the number of binary places. With k = 125 and shift = 6 the value is 125/64 = 1.953125. As k
  // stays below 400000, it fits a float's 24-bit significand.
  const auto k = static_cast<double>((rng() % 200000) * 2 + 1);
  const int shift = static_cast<int>(rng() % 24) + 1;
  return (rng() & 1 ? -1.0 : 1.0) * std::ldexp(k, -shift);
}

TEST(NumberFormsLibc, ScientificAgreesWithPrintfExceptOnTies) {
  std::mt19937_64 rng(99);
  int ties = 0;
  for (int i = 0; i < 300'000; ++i) {
    const double value = i % 2 ? randomFiniteFloat(rng) : randomShortDyadic(rng);
    // Five decimals plus the digit before the point make six significant digits.
    const bool tie = isTie(value, 6);
    ties += tie;
    // Negative zero is passed to printf as 0.0, because printf would write its minus sign and the
    // forms do not.
    ASSERT_EQ(scientific(value, 5), libcText("%.*e", value == 0 ? 0.0 : value, 5, tie)) << std::hexfloat << value;
  }
  // Random floats are seldom ties; this makes sure the short dyadic draws really exercised the tie
  // rule.
  EXPECT_GT(ties, 1000);
}

TEST(NumberFormsLibc, TiesAtEveryNumberOfDecimals) {
  std::mt19937_64 rng(5);
  int checked = 0;
  for (int i = 0; i < 100'000; ++i) {
    const double value = randomShortDyadic(rng);
    // With d digits, d - 1 decimals are exact, d - 2 meet a tie and d - 3 drop two digits. For
    // 1.953125 that means 6, 5 and 4 decimals: 1.953125, 1.95313 and 1.9531.
    const int digits = static_cast<int>(exactDigits(std::fabs(value)).size());
    // One decimal fewer than a tie needs (exact), a tie, and one below it (guard 5x).
    for (int decimals = digits - 3; decimals <= digits - 1; ++decimals) {
      // Outside this range the two sides would differ by design: the form clamps, while printf
      // takes a negative precision as if none were given and writes any larger one in full.
      if (decimals < 0 || decimals > kMaxDecimals) continue;
      ++checked;
      ASSERT_EQ(scientific(value, decimals), libcText("%.*e", value, decimals, isTie(value, decimals + 1)))
          << std::hexfloat << value << " decimals " << decimals;
    }
  }
  // Draws with very few or very many digits lose some of their three checks to the range test, so
  // the total is held to a minimum.
  EXPECT_GT(checked, 200'000);
}

TEST(NumberFormsLibc, GeneralAgreesWithPrintfExceptOnTies) {
  std::mt19937_64 rng(17);
  for (int i = 0; i < 300'000; ++i) {
    const double value = i % 2 ? randomFiniteFloat(rng) : randomShortDyadic(rng);
    const double unsignedZero = value == 0 ? 0.0 : value;
    // The precision of %g counts significant digits, not decimals, so the tie test takes the same
    // 6 with no digit added.
    ASSERT_EQ(formatGeneral(value), libcText("%.*g", unsignedZero, 6, isTie(value, 6))) << std::hexfloat << value;
  }
}

TEST(NumberFormsLibc, ParsedBackLiesWithinHalfAUnitOfTheLastDigit) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 300'000; ++i) {
    const double value = randomFiniteFloat(rng);
    // Zero has no nonzero leading digit and would fail the lower bound at the end of the loop.
    if (value == 0) continue;
    const std::string text = scientific(value, 5);
    // Digit, point, five decimals, 'e', exponent sign and three exponent digits make 12
    // characters; a minus makes 13.
    ASSERT_EQ(text.size(), value < 0 ? 13u : 12u) << text;
    const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    // The value of one step in the fifth decimal: a text ending in e-003 has a unit of 1e-8.
    const double unit = std::pow(10.0, exponent - 5);
    const double parsed = std::strtod(text.c_str(), nullptr);
    // A tie lies exactly half a unit away; the slack covers the rounding of strtod (a
    // relative 2^-53 of a six-digit number, about 1e-10 units) and of pow.
    ASSERT_LE(std::fabs(parsed - value), 0.5 * unit * (1 + 1e-9)) << text;
    // The digit before the point must not be zero. A text like 0.99999e+001 could pass the
    // distance check above, but it lies below 10^1 and fails here.
    ASSERT_GE(std::fabs(parsed), std::pow(10.0, exponent) * (1 - 1e-12)) << text;
  }
}

}  // namespace
}  // namespace tavelo
