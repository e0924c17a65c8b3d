// roundSixDigits and the float field built on it: digits worked out from the exact
// decimal expansions of the floats, then millions of floats of every class against the
// exact reference form.

#include "output/six_digits.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "output/number_forms.h"
#include "base/parallel_for.h"
#include "tests/support/number_texts.h"
#include "tests/support/random_sweep.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// Names one float by its bit pattern, so the tested value is exactly the one meant and no decimal
// literal is rounded on the way. The expected result reads as digits times ten to the power
// exponent minus 5: 123457 with exponent 7 stands for 1.23457e7.
struct DigitsCase {
  const char* name;
  std::uint32_t bits;
  std::uint32_t digits;
  int exponent;
};

class SixDigitsTable : public testing::TestWithParam<DigitsCase> {};

TEST_P(SixDigitsTable, RoundsTheExactValue) {
  const DigitsCase& c = GetParam();
  const SixDigits six = roundSixDigits(std::bit_cast<float>(c.bits));
  EXPECT_EQ(six.digits, c.digits);
  EXPECT_EQ(six.exponent, c.exponent);
}

// The ties tell rounding away from zero from rounding to even: 0.9765625 lies halfway between
// 976562 and 976563, and only the first rule gives the odd one. 999999.5 rounds to 1000000, which
// has seven digits, so the digits fall back to 100000 and the exponent goes from 5 to 6. One float
// lower, 999999.4375 must keep 999999 and exponent 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SixDigitsTable,
    testing::Values(DigitsCase{"One", 0x3f800000, 100000, 0},
                    DigitsCase{"LargestFloat", 0x7f7fffff, 340282, 38},               // 3.40282346...e38
                    DigitsCase{"SmallestSubnormal", 0x00000001, 140130, -45},         // 1.40129846...e-45
                    DigitsCase{"LargestSubnormal", 0x007fffff, 117549, -38},          // 1.17549421...e-38
                    DigitsCase{"SmallestNormal", 0x00800000, 117549, -38},            // 1.17549435...e-38
                    DigitsCase{"MidSubnormal", 0x00034447, 300000, -40},              // 2.99999784...e-40
                    DigitsCase{"TieRoundsAway", 0x3f7a0000, 976563, -1},              // 0.9765625
                    DigitsCase{"TieCarriesIntoNewExponent", 0x497423f8, 100000, 6},   // 999999.5
                    DigitsCase{"BelowTieKeepsExponent", 0x497423f7, 999999, 5},       // 999999.4375
                    DigitsCase{"AboveTieCarries", 0x497423ff, 100000, 6},             // 999999.9375
                    DigitsCase{"NearestToTenToMinusFive", 0x3727c5ac, 100000, -5},    // 9.99999974...e-6
                    DigitsCase{"NearestToTenToThirtyEight", 0x7e967699, 100000, 38},  // 9.99999968...e37
                    DigitsCase{"IntegerTie", 0x4b3c6132, 123457, 7},                  // 12345650
                    DigitsCase{"IntegerBelowTie", 0x4b3c6131, 123456, 7},             // 12345649
                    DigitsCase{"NearestToQuarterPercent", 0x3b23d70a, 250000, -3}),   // 0.00249999994...
    test::RowName());

using test::exactFloatField;
using test::floatField;

// The expected text is the whole field with its leading blanks, 14 characters, so a wrong width
// fails as well as a wrong digit.
struct FieldCase {
  const char* name;
  float value;
  const char* expected;
};

class FloatFieldTable : public testing::TestWithParam<FieldCase> {};

TEST_P(FloatFieldTable, WritesTheFourteenCharacters) { EXPECT_EQ(floatField(GetParam().value), GetParam().expected); }

constexpr float kInf = std::numeric_limits<float>::infinity();

// A minus sign takes one of the two leading blanks, so the width stays the same. Negative zero is
// written without its sign, while the NaN carries one. -1.953125 is a tie that must become
// -1.95313; rounding towards plus infinity would give -1.95312.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatFieldTable,
    testing::Values(FieldCase{"One", 1.0f, "  1.00000e+000"}, FieldCase{"Negative", -0.0025f, " -2.50000e-003"},
                    FieldCase{"TieAwayFromZero", 0.9765625f, "  9.76563e-001"},
                    FieldCase{"NegativeTieAwayFromZero", -1.953125f, " -1.95313e+000"},
                    FieldCase{"Zero", 0.0f, "  0.00000e+000"}, FieldCase{"NegativeZero", -0.0f, "  0.00000e+000"},
                    FieldCase{"LargestFloat", std::numeric_limits<float>::max(), "  3.40282e+038"},
                    FieldCase{"NegativeLargestFloat", -std::numeric_limits<float>::max(), " -3.40282e+038"},
                    FieldCase{"SmallestSubnormal", std::numeric_limits<float>::denorm_min(), "  1.40130e-045"},
                    FieldCase{"Infinity", kInf, "  1.#INF0e+000"},
                    FieldCase{"NegativeInfinity", -kInf, " -1.#INF0e+000"},
                    FieldCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), " -1.#IND0e+000"}),
    test::RowName());

// Floats drawn through `draw`, each through the float field, the general field form and
// the six-digit forms, against the exact reference.
template <class Draw>
int mismatches(unsigned seed, int count, Draw draw) {
  // The lambda returns an empty string when the texts agree and a description when they differ.
  // The draw takes its randomness from the generator passed in and keeps none of its own.
  return test::randomSweep(seed, count, [&](std::mt19937& generator) -> std::string {
    const float value = draw(generator);
    const std::string exact = exactFloatField(value);
    const std::string fast = floatField(value);
    // Five decimals in 14 characters is the shape of the float field, so the general form must
    // give the very same text.
    const std::string general = test::scientificField(value, 5, 14);
    if (fast == exact && general == exact) return {};
    std::ostringstream what;
    // Hexfloat shows the value without decimal rounding, so a failing float can be rebuilt
    // exactly.
    what << std::hexfloat << value << ": " << fast << " / " << general << " vs " << exact;
    return what.str();
  });
}

// Every 32-bit pattern can come up, infinities and NaNs too. One exponent field in 256 is zero,
// which leaves only about 125,000 of the 32 million draws for subnormals and zeros; the next test
// draws those alone.
TEST(FloatField, MatchesExactOnThirtyTwoMillionRandomBitPatterns) {
  EXPECT_EQ(
      mismatches(77, 32'000'000, [](std::mt19937& g) { return std::bit_cast<float>(static_cast<std::uint32_t>(g())); }),
      0);
}

TEST(FloatField, MatchesExactOnFourMillionSubnormals) {
  EXPECT_EQ(mismatches(5, 4'000'000,
                       [](std::mt19937& g) {
                         // Sign, a zero exponent field and a random fraction (zero now and then).
                         return std::bit_cast<float>(static_cast<std::uint32_t>(g()) & 0x807fffffu);
                       }),
            0);
}

// Every float of the binades around the powers of ten, where the exponent of the rounded
// value moves on and the scale is chosen one too small.
TEST(FloatField, MatchesExactAroundEveryPowerOfTen) {
  // Atomic because the tasks of the parallel loop share it.
  std::atomic<int> wrong{0};
  parallelFor(84, [&](int task) {
    // Tasks 0 to 83 give the exponents -45 to 38, the powers of ten within the range of float,
    // with 1e-45 nearest to the smallest subnormal.
    const float power = std::pow(10.0f, static_cast<float>(task - 45));
    const std::uint32_t centre = std::bit_cast<std::uint32_t>(power);
    // Consecutive bit patterns are consecutive floats, so this walks up to 4096 floats on either
    // side of the power. Near 1e-45 the centre is below 4096 and the unsigned subtraction would
    // wrap to a huge start, leaving the loop nothing to test; it starts at 0 instead.
    for (std::uint32_t bits = centre > 4096 ? centre - 4096 : 0; bits < centre + 4096; ++bits) {
      const float value = std::bit_cast<float>(bits);
      if (!(value < std::numeric_limits<float>::infinity())) break;
      // The counter moves only on a mismatch, as the second operand is evaluated only then. The
      // first ten are reported in detail and later ones are just counted.
      if (floatField(value) != exactFloatField(value) && wrong++ < 10) {
        ADD_FAILURE() << std::hexfloat << value << ": " << floatField(value) << " vs " << exactFloatField(value);
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tavelo
