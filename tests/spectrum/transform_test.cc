/*
 * Checks the in-place transforms and their two integer helpers from several sides. Small inputs
 * are pinned to exact bits for both transform and transformPlain, and invalid counts must be
 * refused with the array left as it was. Larger random inputs go through transform alone and are
 * held to a double-precision DFT within an error bound that grows with the count. The forward
 * direction divides by the count and the backward one does not, in the pinned values and the
 * reference alike. Because the transforms overwrite their input, each test copies the samples, or
 * computes the reference, before calling them.
 */
#include "spectrum/transform.h"

#include <bit>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// Comparing bit patterns is stricter than comparing floats: 0.0f and -0.0f differ here although
// they are equal as numbers.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Compares element by element, bit for bit, so a zero of the wrong sign counts as a difference.
void expectSame(const std::vector<Complex>& actual, const std::vector<Complex>& expected) {
  // A size mismatch leaves this helper before the loop could index past the shorter vector. The
  // calling test still carries on, since a fatal assertion returns only from the function it
  // stands in.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(bits(actual[i].real()), bits(expected[i].real()))
        << "real part of element " << i << ": " << actual[i].real() << " vs " << expected[i].real();
    EXPECT_EQ(bits(actual[i].imag()), bits(expected[i].imag()))
        << "imaginary part of element " << i << ": " << actual[i].imag() << " vs " << expected[i].imag();
  }
}

// The expected values include the scaling. For 1, 2, 3, 0 the sum is 6, so the first coefficient
// is 6 / 4 = 1.5 forward and a plain 6 backward.
struct PinnedCase {
  const char* name;
  std::vector<Complex> samples;
  bool forward;
  std::vector<Complex> expected;
};

class TransformPinned : public testing::TestWithParam<PinnedCase> {};

TEST_P(TransformPinned, GivesExactlyTheseCoefficients) {
  const PinnedCase& c = GetParam();
  // Both implementations must reproduce the same bits, so a change in the rounding or the order of
  // operations has to be made in both and in the table.
  for (const auto run : {transform, transformPlain}) {
    // A fresh copy for each run, as the first one overwrites its array with coefficients.
    std::vector<Complex> data = c.samples;
    ASSERT_TRUE(run(data.data(), static_cast<int>(data.size()), c.forward));
    expectSame(data, c.expected);
  }
}

// The last coefficient of 1,2,3,0 is lopsided because the single-precision twiddle at
// k = 1 has cosine -4.3711388e-08, not 0. The impulse at index 1 of 8 tells the absolute
// index k from the group offset k - s: with the offset, X[3] would be
// (-0.08838835, -0.08838834) and X[7] (0.08838835, 0.08838834).
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformPinned,
    testing::Values(PinnedCase{"SingleElementUnchanged", {{3.5f, -2.0f}}, true, {{3.5f, -2.0f}}},
                    PinnedCase{"SingleElementBackward", {{0.1f, 7.0f}}, false, {{0.1f, 7.0f}}},
                    PinnedCase{"TwoElementsNoTwiddle", {{1.0f}, {2.0f}}, true, {{1.5f, 0.0f}, {-0.5f, 0.0f}}},
                    PinnedCase{"FourForward",
                               {{1.0f}, {2.0f}, {3.0f}, {0.0f}},
                               true,
                               {{1.5f, 0.0f}, {-0.5f, -0.5f}, {0.5f, 0.0f}, {-0.49999997f, 0.5f}}},
                    PinnedCase{"FourBackwardUnscaled",
                               {{1.0f}, {2.0f}, {3.0f}, {0.0f}},
                               false,
                               {{6.0f, 0.0f}, {-2.0f, 2.0f}, {2.0f, 0.0f}, {-1.9999999f, -2.0f}}},
                    PinnedCase{"ImpulseAtOneOfEightUsesAbsoluteIndex",
                               {{0.0f}, {1.0f}, {0.0f}, {0.0f}, {0.0f}, {0.0f}, {0.0f}, {0.0f}},
                               true,
                               {{0.125f, 0.0f},
                                {0.088388346f, -0.088388346f},
                                {-5.4639235e-09f, -0.125f},
                                {-0.088388376f, -0.08838832f},
                                {-0.125f, 0.0f},
                                {-0.088388346f, 0.088388346f},
                                {5.4639235e-09f, 0.125f},
                                {0.088388376f, 0.08838832f}}}),
    test::RowName());

// The count is handed over as it stands and does not describe the 16-element array of the test.
// For INT_MAX or 2^30 + 1 the refusal therefore has to come before any element is touched.
struct RejectedCase {
  const char* name;
  int count;
};

class TransformRejects : public testing::TestWithParam<RejectedCase> {};

TEST_P(TransformRejects, LeavesTheArrayUntouched) {
  std::vector<Complex> data;
  // The elements all differ, for example (1, -0) at index 0 and about (1.3, -0.9) at index 3, so
  // even a reordering begun before the refusal would show up in the comparison.
  for (int i = 0; i < 16; ++i) data.emplace_back(0.1f * float(i) + 1.0f, -0.3f * float(i));
  const std::vector<Complex> before = data;
  for (const auto run : {transform, transformPlain}) {
    EXPECT_FALSE(run(data.data(), GetParam().count, true));
    EXPECT_FALSE(run(data.data(), GetParam().count, false));
  }
  // One comparison after all four calls is enough: a write made by any of them would still be
  // visible here unless a later call happened to undo it.
  expectSame(data, before);
}

// INT_MIN has a single bit set, yet is no power of two.
INSTANTIATE_TEST_SUITE_P(Cases, TransformRejects,
                         testing::Values(RejectedCase{"Zero", 0}, RejectedCase{"MinusFour", -4},
                                         RejectedCase{"Three", 3}, RejectedCase{"Six", 6}, RejectedCase{"Twelve", 12},
                                         RejectedCase{"IntMin", INT_MIN}, RejectedCase{"IntMax", INT_MAX},
                                         RejectedCase{"JustAboveLimit", (1 << 30) + 1}),
                         test::RowName());

struct ConstantCase {
  const char* name;
  float value;
  int count;
};

class TransformConstant : public testing::TestWithParam<ConstantCase> {};

// The forward scaling turns the first coefficient into the mean, which for equal samples is the
// sample itself. The largest row sums to 1e30 * 4096, about 4.1e33, still below the float limit of
// about 3.4e38.
TEST_P(TransformConstant, PutsEverythingIntoTheFirstCoefficient) {
  const ConstantCase& c = GetParam();
  std::vector<Complex> data(static_cast<std::size_t>(c.count), Complex(c.value));
  ASSERT_TRUE(transform(data.data(), c.count, true));
  EXPECT_EQ(bits(data[0].real()), bits(c.value));
  EXPECT_EQ(bits(data[0].imag()), bits(0.0f));
  // The zeros may carry either sign, depending on the twiddle they were multiplied by.
  for (std::size_t i = 1; i < data.size(); ++i) {
    // Compared as numbers, not through bits(), because -0.0f == 0.0f holds only that way.
    EXPECT_EQ(data[i].real(), 0.0f) << "element " << i;
    EXPECT_EQ(data[i].imag(), 0.0f) << "element " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransformConstant,
                         testing::Values(ConstantCase{"OneOfTwo", 1.0f, 2}, ConstantCase{"TenthOfSixteen", 0.1f, 16},
                                         ConstantCase{"NegativeOf1024", -3.75f, 1024},
                                         ConstantCase{"LargeOf4096", 1.0e30f, 4096}),
                         test::RowName());

// A straightforward double-precision DFT, the exponent reduced modulo count so its
// angles are exact multiples of 2*pi/count.
std::vector<std::complex<double>> referenceDft(const std::vector<Complex>& x, bool forward) {
  // The double loop costs n * n terms, about 16.8 million for 4096 samples, which limits how large
  // a row of the random cases can reasonably be.
  const std::size_t n = x.size();
  const double direction = forward ? -1.0 : 1.0;
  std::vector<std::complex<double>> result(n);
  for (std::size_t r = 0; r < n; ++r) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // With n = 16, r = 5 and i = 7 the product 35 reduces to 3, so the angle is 3/8 pi, negative
      // when forward. Without the reduction the rounding error of the angle would grow with r * i.
      const double angle = direction * 2.0 * std::numbers::pi * double((r * i) % n) / double(n);
      sum += std::complex<double>(x[i].real(), x[i].imag()) * std::polar(1.0, angle);
    }
    // The same scaling as the transform under test; without it forward results would differ by a
    // factor of n.
    result[r] = forward ? sum / double(n) : sum;
  }
  return result;
}

struct RandomCase {
  const char* name;
  int log2Count;
  bool forward;
  bool complexInput;
};

class TransformMatchesDft : public testing::TestWithParam<RandomCase> {};

TEST_P(TransformMatchesDft, WithinSinglePrecisionError) {
  const RandomCase& c = GetParam();
  const int count = 1 << c.log2Count;
  // The seed depends on the count alone, so the forward and backward rows of 512 complex samples
  // work on the same input.
  std::mt19937 generator(12345u + static_cast<unsigned>(count));
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<Complex> data;
  for (int i = 0; i < count; ++i) {
    // Drawn in a statement of its own because the evaluation order of function arguments is
    // unspecified; this way the real part always takes the earlier random number.
    const float re = uniform(generator);
    data.emplace_back(re, c.complexInput ? uniform(generator) : 0.0f);
  }
  // Must come before the transform, which replaces the samples in data with coefficients.
  const std::vector<std::complex<double>> expected = referenceDft(data, c.forward);
  ASSERT_TRUE(transform(data.data(), count, c.forward));

  // The error is dominated by the twiddles' phase: their single-precision angles reach
  // about pi*count/2, so each carries an error of up to about count * 2^-24 radian. Measured
  // errors stay below 4 * count * 2^-24 of the typical coefficient; a wrong index, sign or
  // lost twiddle gives errors of the coefficients' own size.
  double energy = 0.0;
  // The root mean square of the coefficients sets the scale, so one formula serves both directions
  // although backward coefficients are not divided by count. For 4096 samples the tolerance is 8 *
  // 4096 / 2^24 = 2^-9, about 0.2 percent of that typical size.
  for (const auto& e : expected) energy += std::norm(e);
  const double typical = std::sqrt(energy / count);
  const double tolerance = 8.0 * count * 0x1p-24 * typical;
  for (int r = 0; r < count; ++r) {
    const std::complex<double> actual(data[r].real(), data[r].imag());
    // Checks magnitude() as well as the coefficient. The assertions are fatal, so a broken
    // transform reports its first bad coefficient and not thousands of them.
    ASSERT_NEAR(data[r].magnitude(), std::abs(expected[r]), tolerance) << "coefficient " << r;
    ASSERT_LE(std::abs(actual - expected[r]), tolerance) << "coefficient " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransformMatchesDft,
                         testing::Values(RandomCase{"Real16", 4, true, false}, RandomCase{"Real256", 8, true, false},
                                         RandomCase{"Real4096", 12, true, false},
                                         RandomCase{"Complex512Forward", 9, true, true},
                                         RandomCase{"Complex512Backward", 9, false, true},
                                         RandomCase{"Complex2048Backward", 11, false, true}),
                         test::RowName());

// A stages value of -1 stands for a count that is no power of two, zero and negative counts
// included. The largest valid count is 2^30, the highest power of two a 32-bit int can hold.
struct StageCase {
  const char* name;
  int count;
  int stages;
};

class StageCount : public testing::TestWithParam<StageCase> {};

TEST_P(StageCount, IsTheExponentOfAPowerOfTwo) { EXPECT_EQ(stageCount(GetParam().count), GetParam().stages); }

INSTANTIATE_TEST_SUITE_P(Cases, StageCount,
                         testing::Values(StageCase{"One", 1, 0}, StageCase{"Two", 2, 1}, StageCase{"Eight", 8, 3},
                                         StageCase{"TwoTo29", 1 << 29, 29}, StageCase{"TwoTo30", 1 << 30, 30},
                                         StageCase{"Zero", 0, -1}, StageCase{"Three", 3, -1},
                                         StageCase{"JustAboveTwoTo30", (1 << 30) + 1, -1},
                                         StageCase{"IntMin", INT_MIN, -1}, StageCase{"IntMax", INT_MAX, -1}),
                         test::RowName());

// Only the lowest `bits` bits take part: 6 in three bits is 110 and reverses to 011, which is 3,
// and -2 ends in 1110, which reverses to 0111. With no bits the result is 0.
struct BitReverseCase {
  const char* name;
  int value;
  int bits;
  int expected;
};

class BitReverse : public testing::TestWithParam<BitReverseCase> {};

TEST_P(BitReverse, ReversesTheLowestBits) {
  const BitReverseCase& c = GetParam();
  EXPECT_EQ(bitReverse(c.value, c.bits), c.expected);
}

// Bits above `bits` are ignored, whatever the sign.
INSTANTIATE_TEST_SUITE_P(Cases, BitReverse,
                         testing::Values(BitReverseCase{"OneOfThree", 1, 3, 4}, BitReverseCase{"SixOfThree", 6, 3, 3},
                                         BitReverseCase{"NoBits", 5, 0, 0}, BitReverseCase{"OneBit", 1, 1, 1},
                                         BitReverseCase{"HighBitsIgnored", 0b1011'0001, 4, 0b1000},
                                         BitReverseCase{"ThirtyBits", 1, 30, 1 << 29},
                                         BitReverseCase{"NegativeValue", -2, 4, 0b0111}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
