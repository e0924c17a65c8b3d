/*
 * Holds single-precision complex arithmetic to exact results, with each row giving the operands
 * and the value whose bits must come out. Tables of sums, differences, products and quotients each
 * feed one parameterized test, and those tests end in expectSame, which compares bit patterns
 * through bits. The rows sit where a second rounding, a changed order of steps or a lost sign
 * would show. Magnitude is checked as a double instead, including a value no float can hold.
 */
#include "spectrum/complex.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Bit-for-bit equality of both parts, so a wrongly signed zero or a NaN fails too.
void expectSame(Complex actual, Complex expected) {
  EXPECT_EQ(bits(actual.real()), bits(expected.real())) << actual.real() << " vs " << expected.real();
  EXPECT_EQ(bits(actual.imag()), bits(expected.imag())) << actual.imag() << " vs " << expected.imag();
}

TEST(Complex, DefaultIsPositiveZeroTwice) {
  expectSame(Complex(), Complex(0.0f, 0.0f));
  // The literal 0u checks the pattern without relying on a second constructed Complex: a negative
  // zero would read 0x80000000 here.
  EXPECT_EQ(bits(Complex().real()), 0u);
  EXPECT_EQ(bits(Complex().imag()), 0u);
}

TEST(Complex, ConstructionKeepsRealThenImaginary) {
  const Complex c(1.5f, -2.25f);
  EXPECT_EQ(c.real(), 1.5f);
  EXPECT_EQ(c.imag(), -2.25f);
  EXPECT_EQ(Complex(7.0f).imag(), 0.0f);
}

struct BinaryCase {
  const char* name;
  Complex a;
  Complex b;
  Complex expected;
};

// The three operators share one row type but need a fixture each, because a table is attached to a
// fixture and every operator has its own expected values.
class ComplexSum : public testing::TestWithParam<BinaryCase> {};
class ComplexDifference : public testing::TestWithParam<BinaryCase> {};
class ComplexProduct : public testing::TestWithParam<BinaryCase> {};

TEST_P(ComplexSum, AddsPartwiseRoundedOnce) {
  const BinaryCase& c = GetParam();
  expectSame(c.a + c.b, c.expected);
}

TEST_P(ComplexDifference, SubtractsPartwiseRoundedOnce) {
  const BinaryCase& c = GetParam();
  expectSame(c.a - c.b, c.expected);
}

TEST_P(ComplexProduct, ReplacesTheTarget) {
  const BinaryCase& c = GetParam();
  // The operator writes into its left side and the parameter is const, so the product is formed on
  // a copy.
  Complex a = c.a;
  a *= c.b;
  expectSame(a, c.expected);
}

// 2^-24 is half an ulp of 1: the tie rounds to even, as single arithmetic would.
INSTANTIATE_TEST_SUITE_P(Cases, ComplexSum,
                         testing::Values(BinaryCase{"Plain", {1.5f, -2.0f}, {0.25f, 8.0f}, {1.75f, 6.0f}},
                                         BinaryCase{
                                             "TieRoundsToEven", {1.0f, 3.0f}, {0x1p-24f, 0x1p-23f}, {1.0f, 3.0f}},
                                         BinaryCase{"Overflow", {3.4e38f, 0.0f}, {3.4e38f, 1.0f}, {INFINITY, 1.0f}}),
                         test::RowName());

// Equal parts must give +0, the round-to-nearest result of x - x, and the bit comparison would
// reject -0. In BelowOneUlp, floats just under 1 are 2^-24 apart, so 1 - 2^-25 is a tie that goes
// to the even neighbour 1, while 2 + 2^-60 is far too small a step to leave 2.
INSTANTIATE_TEST_SUITE_P(Cases, ComplexDifference,
                         testing::Values(BinaryCase{"Plain", {1.5f, -2.0f}, {0.25f, 8.0f}, {1.25f, -10.0f}},
                                         BinaryCase{"EqualPartsGiveZero", {0.3f, -0.7f}, {0.3f, -0.7f}, {0.0f, 0.0f}},
                                         BinaryCase{"BelowOneUlp", {1.0f, 2.0f}, {0x1p-25f, -0x1p-60f}, {1.0f, 2.0f}}),
                         test::RowName());

// 1.000244140625 = 1 + 2^-12; its square is 1 + 2^-11 + 2^-24, whose single rounding is
// 1 + 2^-11 and would lose the 2^-24 that survives in the double difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexProduct,
    testing::Values(BinaryCase{"ProductsNotRoundedBeforeSubtracting",
                               {1.000244140625f, 1.0f},
                               {1.000244140625f, 1.0f},
                               {0.000488340854644775390625f, 2.00048828125f}},
                    BinaryCase{"ByOneUnchanged", {1.5f, -2.25f}, {1.0f, 0.0f}, {1.5f, -2.25f}},
                    BinaryCase{"ByOneUnchangedExtremes", {3.4e38f, 1e-40f}, {1.0f, 0.0f}, {3.4e38f, 1e-40f}},
                    BinaryCase{"ByMinusIRotates", {1.5f, -2.25f}, {0.0f, -1.0f}, {-2.25f, -1.5f}},
                    BinaryCase{"ByMinusIRotatesSmall", {-7e-30f, 0.1f}, {0.0f, -1.0f}, {0.1f, 7e-30f}},
                    BinaryCase{"ByTwiddle", {2.0f, 3.0f}, {0.5f, -0.25f}, {1.75f, 1.0f}}),
    test::RowName());

TEST(ComplexProduct, SquaringUsesTheOldValueForBothParts) {
  Complex a(1.0f, 2.0f);
  // Both operands are the same object here. (1+2i)^2 is 1-4 = -3 and 2+2 = 4; if the real part
  // were stored before the imaginary one was formed, the latter would become -3*2 + 2*-3 = -12.
  a *= a;
  expectSame(a, Complex(-3.0f, 4.0f));
}

struct DivisionCase {
  const char* name;
  Complex a;
  float divisor;
  Complex expected;
};

class ComplexDivision : public testing::TestWithParam<DivisionCase> {};

TEST_P(ComplexDivision, DividesBothParts) {
  const DivisionCase& c = GetParam();
  Complex a = c.a;
  a /= c.divisor;
  expectSame(a, c.expected);
}

// The smallest subnormal halved is a tie between 0 and itself: it rounds to even, 0.
INSTANTIATE_TEST_SUITE_P(Cases, ComplexDivision,
                         testing::Values(DivisionCase{"ByFour", {3.0f, -6.0f}, 4.0f, {0.75f, -1.5f}},
                                         DivisionCase{"ByOne", {0.1f, -0.3f}, 1.0f, {0.1f, -0.3f}},
                                         DivisionCase{
                                             "BelowNormalRange", {0x1p-149f, 0x3p-149f}, 2.0f, {0.0f, 0x2p-149f}},
                                         DivisionCase{"Inexact", {1.0f, 2.0f}, 3.0f, {0.333333343f, 0.666666687f}}),
                         test::RowName());

TEST(ComplexMagnitude, ThreeFourFiveIsExact) {
  EXPECT_EQ(Complex(3.0f, 4.0f).magnitude(), 5.0);
  EXPECT_EQ(Complex(-3.0f, -4.0f).magnitude(), 5.0);
}

TEST(ComplexMagnitude, ExceedsTheSingleRangeButStaysFinite) {
  // The squares, about 1.16e77 each, overflow a float but not a double. The result is 3.4e38 *
  // sqrt(2) = 4.808e38, which a float could not return either.
  const double m = Complex(3.4e38f, 3.4e38f).magnitude();
  EXPECT_TRUE(std::isfinite(m));
  EXPECT_GT(m, 3.4028234663852886e38);  // the largest float
  EXPECT_NEAR(m, 4.8083e38, 0.0001e38);
}

// Not rounded to single: sqrt(2) in double differs from its float rounding.
TEST(ComplexMagnitude, IsTheDoubleRoot) {
  EXPECT_EQ(Complex(1.0f, 1.0f).magnitude(), std::sqrt(2.0));
  EXPECT_NE(Complex(1.0f, 1.0f).magnitude(), double(std::sqrt(2.0f)));
}

}  // namespace
}  // namespace tavelo
