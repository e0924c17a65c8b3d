// The fast cosine and sine against the standard library's, bit for bit after rounding.

#include "spectrum/rounded_sincos.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel_for.h"

namespace tavelo {
namespace {

bool same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// The number of angles of [first, last) whose fast results differ from the plain ones,
// counted over the version that runs here and every version this processor can run.
long long mismatches(const float* first, const float* last) {
  const int count = static_cast<int>(last - first);
  std::vector<float> c(static_cast<std::size_t>(count)), s(c.size()), pc(c.size()), ps(c.size());
  roundedCosSinPlain(first, pc.data(), ps.data(), count);
  long long wrong = 0;
  const auto compare = [&](const char* version) {
    for (int i = 0; i < count; ++i) {
      if (!same(c[i], pc[i]) || !same(s[i], ps[i])) {
        ADD_FAILURE() << version << ": angle " << first[i] << " (bits " << std::bit_cast<std::uint32_t>(first[i])
                      << ")";
        ++wrong;
      }
    }
  };
  roundedCosSin(first, c.data(), s.data(), count);
  compare("widest");
  for (const auto& [width, name] :
       {std::pair{VectorWidth::baseline, "baseline"}, std::pair{VectorWidth::wide256, "256-bit"},
        std::pair{VectorWidth::wide512, "512-bit"}}) {
    std::fill(c.begin(), c.end(), -2.0f);
    std::fill(s.begin(), s.end(), -2.0f);
    const bool ran = roundedCosSinWith(width, first, c.data(), s.data(), count);
    if (width == VectorWidth::baseline) {
      EXPECT_TRUE(ran) << "every processor runs the baseline";
    }
    if (ran) compare(name);
  }
  return wrong;
}

long long mismatches(const std::vector<float>& angles) {
  return mismatches(angles.data(), angles.data() + angles.size());
}

// Every twiddle angle of a transform of 2^m elements: stage j, upper index k off a group
// start, angle (2^j * k) * base rounded as the transform rounds it. A transform of 2N
// uses every angle of one of N (stage j + 1, same k), so the largest size covers all
// smaller ones.
class TwiddleAngles : public testing::TestWithParam<int> {};

TEST_P(TwiddleAngles, AllMatchTheLibrary) {
  const int m = GetParam();
  const int count = 1 << m;
  const double base = static_cast<float>(std::acos(0.0) * 2.0 * 2.0 / count);
  std::atomic<long long> wrong{0};
  std::atomic<long long> checked{0};
  // One task per stage and slice of the indices.
  constexpr int kSlices = 16;
  parallelFor((m - 1) * kSlices, [&](int task) {
    const int j = task / kSlices;
    const int slice = task % kSlices;
    const int groupLength = count >> j;
    const double scale = std::ldexp(1.0, j);
    std::vector<float> angles;
    const int sliceLength = count / kSlices;
    for (int k = slice * sliceLength; k < (slice + 1) * sliceLength; ++k) {
      if (k % groupLength == 0 || k % groupLength >= groupLength / 2) continue;
      angles.push_back(static_cast<float>(double(k) * scale * base));
    }
    checked += static_cast<long long>(angles.size());
    wrong += mismatches(angles);
  });
  EXPECT_EQ(wrong.load(), 0);
  // (m - 1) stages with twiddles, each 2^(m-1) butterflies less the group starts.
  EXPECT_EQ(checked.load(), (long long)(m - 1) * (count / 2) - ((1LL << (m - 1)) - 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TwiddleAngles, testing::Values(22, 23),
                         [](const auto& info) { return "Count2To" + std::to_string(info.param); });

#ifdef TAVELO_EXHAUSTIVE_TESTS
// Up to the largest transform a run makes in practice: about 1.6 * 10^9 angles at 2^26.
INSTANTIATE_TEST_SUITE_P(Exhaustive, TwiddleAngles, testing::Values(24, 25, 26),
                         [](const auto& info) { return "Count2To" + std::to_string(info.param); });
#endif

TEST(RoundedCosSin, MatchesOnRandomAnglesOfEveryMagnitude) {
  std::mt19937 generator(5);
  std::vector<float> angles;
  for (int e = -30; e <= 40; ++e) {
    std::uniform_real_distribution<float> uniform(std::ldexp(1.0f, e - 1), std::ldexp(1.0f, e));
    for (int i = 0; i < 20000; ++i) {
      const float a = uniform(generator);
      angles.push_back(a);
      angles.push_back(-a);
    }
  }
  EXPECT_EQ(mismatches(angles), 0);
}

TEST(RoundedCosSin, MatchesNearMultiplesOfHalfPi) {
  // The floats around k * pi/2, where one of the results is tiny.
  std::vector<float> angles;
  for (long long k = 1; k < 4000000; k += (k < 1000 ? 1 : 997)) {
    float a = static_cast<float>(double(k) * std::numbers::pi / 2);
    for (int step = 0; step < 4; ++step) a = std::nextafter(a, 0.0f);
    for (int step = 0; step < 9; ++step) {
      angles.push_back(a);
      a = std::nextafter(a, std::numeric_limits<float>::infinity());
    }
  }
  EXPECT_EQ(mismatches(angles), 0);
}

TEST(RoundedCosSin, MatchesWhereTheResultIsClosestToARoundingBoundary) {
  // The floats from 2^-14 to 2^31 whose double cosine or sine lies within 64 units in
  // the last place of a midpoint between two floats (found by a scan of all of them with
  // the library's functions): where a few ulps of error would change the rounding.
  static constexpr std::uint32_t kHard[] = {
      0x397fffffu, 0x39800000u, 0x39800001u, 0x39ddb3d7u, 0x39e89768u, 0x39e89769u, 0x3a0f1bbdu, 0x3a1285ffu,
      0x3a5352c7u, 0x3a544395u, 0x3a7a8d31u, 0x3a852018u, 0x3aac5346u, 0x3ab09237u, 0x3ab7d376u, 0x3ae8f6abu,
      0x3b2a0680u, 0x3b41fd61u, 0x3b434e12u, 0x3b69832fu, 0x3b6e7f51u, 0x3b986badu, 0x3bf2bdfbu, 0x3c107fe6u,
      0x3c56aa1eu, 0x3c62eda4u, 0x3c642464u, 0x3c797326u, 0x3ca025c6u, 0x3cfcfbffu, 0x3d0650eau, 0x3d568332u,
      0x3d58a0eau, 0x3dac4fc0u, 0x3dcf5597u, 0x3dd00f5du, 0x3dd22a0au, 0x3de26fd0u, 0x3e0e4199u, 0x3e5fa70eu,
      0x3ea0e6efu, 0x3ea3e18bu, 0x3eb00d62u, 0x3ef32001u, 0x3ef3830fu, 0x3ef63405u, 0x3efec12eu, 0x3f22061du,
      0x3f8626a5u, 0x3f86b3d2u, 0x3fa0fa4eu, 0x3faa2672u, 0x3fdb3c0eu, 0x4010a4bfu, 0x401f2100u, 0x40241807u,
      0x40259f7cu, 0x407d1661u, 0x408e7809u, 0x40e70813u, 0x411933deu, 0x4179e3a4u, 0x419cc99cu, 0x41b21211u,
      0x4215bfe0u, 0x42378db8u, 0x424790ceu, 0x424b12ceu, 0x427b1b9eu, 0x4297114bu, 0x42a96399u, 0x42d44528u,
      0x43224d54u, 0x433f9e7bu, 0x435d7a02u, 0x4371ade3u, 0x4376b478u, 0x4384f128u, 0x439774afu, 0x43a9a515u,
      0x444e8d38u, 0x44681b68u, 0x4475404cu, 0x448f03f9u, 0x44997cc9u, 0x44c4849fu, 0x4500b329u, 0x4507eba4u,
      0x4544de31u, 0x4577a6d5u, 0x45a8abb3u, 0x45c6116du, 0x45dba3ccu, 0x45e1a547u, 0x45e38b6eu, 0x4605b1c7u,
      0x46199998u, 0x466735fau, 0x46a48a3du, 0x46d8ee34u, 0x46e7d9a7u, 0x46ec2f8du, 0x46f8354eu, 0x46f85a22u,
      0x46fa8ff5u, 0x474d265cu, 0x47565652u, 0x477913a9u, 0x47999291u, 0x47a0e238u, 0x47ad7db4u, 0x47ae93a5u,
      0x47b6f08fu, 0x47cfed50u, 0x47d7c67eu, 0x47e255a3u, 0x4847462bu, 0x4848d823u, 0x485af5b0u, 0x494977cbu,
      0x494a8b12u, 0x4967cb9bu, 0x497d25c7u, 0x4986afeeu, 0x49a43e7au, 0x49f85c2du, 0x4a01dca4u, 0x4a843a8du,
      0x4a987933u, 0x4aa4af6eu, 0x4aa5a796u, 0x4b1d730fu, 0x4b511330u, 0x4b51b831u, 0x4b63b142u, 0x4b8e0cb6u,
      0x4b9bbb2au, 0x4bb849e3u, 0x4bf6b386u, 0x4c02b1d0u, 0x4c15d7cau, 0x4c46d929u, 0x4c48965fu, 0x4c503364u,
      0x4c5b80aeu, 0x4c6e36e6u, 0x4cf3e70eu, 0x4d71ef0eu, 0x4d86cdf4u, 0x4d9bc85fu, 0x4daa9166u, 0x4db9313eu,
      0x4dbc8385u, 0x4dcbd121u, 0x4dd46702u, 0x4df947f3u, 0x4e0647ddu, 0x4e096d33u, 0x4e480174u, 0x4e4db4aau,
      0x4e589563u, 0x4e5b65ffu, 0x4e6e28b4u, 0x4e7f0822u, 0x4ea2216bu, 0x4eb0048cu, 0x4eb4d529u, 0x4eb59165u,
      0x4ec119c1u, 0x4ecd11c7u, 0x4ef6c2bau};
  std::vector<float> angles;
  for (const std::uint32_t bits : kHard) angles.push_back(std::bit_cast<float>(bits));
  EXPECT_EQ(mismatches(angles), 0);
}

TEST(RoundedCosSin, MatchesOnSpecialAngles) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<float> angles = {0.0f,
                                     -0.0f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::min(),
                                     1e-20f,
                                     0.7853982f,
                                     -0.7853982f,
                                     0x1p31f,
                                     std::nextafter(0x1p31f, kInf),
                                     1e20f,
                                     std::numeric_limits<float>::max(),
                                     kInf,
                                     -kInf,
                                     std::numeric_limits<float>::quiet_NaN()};
  EXPECT_EQ(mismatches(angles), 0);
}

TEST(RoundedCosSin, HandlesEveryCountOfAngles) {
  // Batches are cut internally; counts around the cuts, and zero, all come out complete.
  std::vector<float> angles(300);
  for (std::size_t i = 0; i < angles.size(); ++i) angles[i] = 0.37f * float(i) + 1.0f;
  for (const int count : {0, 1, 63, 64, 65, 127, 128, 129, 300}) {
    EXPECT_EQ(mismatches(angles.data(), angles.data() + count), 0) << count;
  }
}

}  // namespace
}  // namespace tavelo
