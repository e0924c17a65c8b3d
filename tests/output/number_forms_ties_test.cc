// The number forms Tavelo writes (five decimals, and the general form, both six
// significant digits) against the exact reference: on every float that is an exact tie
// at six digits, where rounding away from zero and to even differ, and on millions of
// random floats.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/number_forms.h"
#include "base/parallel_for.h"
#include "tests/support/random_sweep.h"

namespace tavelo {
namespace {

using Form = char* (*)(char*, double);

std::string text(Form form, double value) {
  char buffer[kMaxNumberText];
  return std::string(buffer, form(buffer, value));
}

char* scientific(char* out, double value) { return formatScientific(out, value, 5); }
char* scientificExact(char* out, double value) { return formatScientificExact(out, value, 5); }
char* field(char* out, double value) { return formatScientificField(out, value, 5, 14); }

// Empty when the fast forms write what the exact ones write, else a description.
std::string difference(double value) {
  const std::string exact = text(scientificExact, value);
  const std::string fast = text(scientific, value);
  if (fast != exact) return fast + " vs " + exact;
  const std::string fastField = text(field, value);
  if (fastField != std::string(14 - std::min<std::size_t>(14, exact.size()), ' ') + exact) return "field " + fastField;
  char floatText[kMaxNumberText];
  const std::string floatField(floatText, formatFloatField(floatText, static_cast<float>(value)));
  if (floatField != fastField) return "float field " + floatField;
  const std::string general = text(formatGeneral, value);
  const std::string generalExact = text(formatGeneralExact, value);
  if (general != generalExact) return general + " vs " + generalExact;
  return {};
}

// Every positive float whose exact value has seven significant digits, the last a 5:
// d * 10^q with d of seven digits ending in 5. A float is t * 2^e with t odd below
// 2^24, so for q < 0 it is t * 2^q with d = t * 5^-q (q >= -10, since 5^11 exceeds any d),
// for q = 0 the integer d, and for q = 1 the integer 10 d, a float when 5 d < 2^24.
std::vector<float> sixDigitTies() {
  std::vector<float> ties;
  for (std::uint64_t d = 1'000'005; d < 10'000'000; d += 10) {
    if (5 * d < (1u << 24)) ties.push_back(static_cast<float>(10 * d));
    ties.push_back(static_cast<float>(d));
    std::uint64_t fives = 5;
    for (int q = 1; q <= 10 && d % fives == 0; ++q, fives *= 5) {
      const std::uint64_t t = d / fives;
      if (t < (1u << 24)) ties.push_back(std::ldexp(static_cast<float>(t), -q));
    }
  }
  return ties;
}

TEST(NumberFormsTies, EveryTieAtSixDigitsRoundsAsTheReference) {
  const std::vector<float> ties = sixDigitTies();
  ASSERT_GT(ties.size(), 2'000'000u);
  constexpr int kTasks = 64;
  std::atomic<int> wrong{0};
  parallelFor(kTasks, [&](int task) {
    for (std::size_t i = static_cast<std::size_t>(task); i < ties.size(); i += kTasks) {
      for (const double value : {double(ties[i]), -double(ties[i])}) {
        const std::string d = difference(value);
        if (!d.empty() && wrong++ < 10) ADD_FAILURE() << std::hexfloat << value << ": " << d;
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
}

TEST(NumberFormsTies, SixteenMillionRandomFloatsRoundAsTheReference) {
  EXPECT_EQ(test::randomSweep(1000u, 16'000'000,
                              [](std::mt19937& generator) -> std::string {
                                const float value = std::bit_cast<float>(static_cast<std::uint32_t>(generator()));
                                if (!std::isfinite(value)) return {};
                                const std::string d = difference(value);
                                if (d.empty()) return {};
                                std::ostringstream what;
                                what << std::hexfloat << value << ": " << d;
                                return what.str();
                              }),
            0);
}

}  // namespace
}  // namespace tavelo
