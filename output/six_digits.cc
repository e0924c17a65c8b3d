// Six significant digits of a float, exactly, in the manner of Ryu's printing: the float
// is m * 2^e2 with m below 2^24; its scaled value times two, 2 * m * 2^e2 * 10^k, is formed
// as one product of m with a 128-bit constant and a shift, and its integer part T decides
// the rounding: the six digits are (T + 1) / 2, which rounds an exact half up.
//
// Why T is exact. For k >= 0 the constant is 5^k times a power of two 2^a, exact, and
// the shift is by a - (e2 + k + 1) >= 0: m * 5^k * 2^a / 2^shift, cut to an integer, is T.
// For k < 0, j = -k, the constant is R = ceil(2^L / 5^j) and T = floor(m * R / 2^(L - t))
// with t = e2 + 1 - j. The exact V = m * 2^t / 5^j has a denominator b of 5^j (t >= 0)
// or 5^j * 2^-t (t < 0), so V lies at least 1/b below the next integer; the product
// exceeds V by less than m * 2^t / 2^L, which is below 1/b once 2^L > m * 2^t * 5^j
// (t >= 0) or 2^L > m * 5^j (t < 0). With V below 2^25 (T < 2 * 10^7, below) m * 2^t =
// V * 5^j is below 2^25 * 5^j, so any L of at least 25 + the bit length of 5^(2j)
// satisfies both. The table is built under these conditions and checks them.

#include "output/six_digits.h"

#include <array>
#include <bit>

namespace tavelo {
namespace {

// Step 0: the table, built at compile time with 192-bit integers of three limbs.
struct Wide {
  std::uint64_t limb[3];
};

constexpr Wide add(const Wide& a, const Wide& b) {
  Wide sum{};
  std::uint64_t carry = 0;
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t partial = a.limb[i] + carry;
    carry = partial < carry ? 1 : 0;
    sum.limb[i] = partial + b.limb[i];
    carry += sum.limb[i] < partial ? 1 : 0;
  }
  return sum;
}

constexpr Wide subtract(const Wide& a, const Wide& b) {  // a >= b
  Wide difference{};
  std::uint64_t borrow = 0;
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t subtrahend = b.limb[i] + borrow;
    const bool wrapped = subtrahend < borrow;
    difference.limb[i] = a.limb[i] - subtrahend;
    borrow = (wrapped || a.limb[i] < subtrahend) ? 1 : 0;
  }
  return difference;
}

constexpr Wide doubled(const Wide& a) {
  return Wide{{a.limb[0] << 1, (a.limb[1] << 1) | (a.limb[0] >> 63), (a.limb[2] << 1) | (a.limb[1] >> 63)}};
}

constexpr bool below(const Wide& a, const Wide& b) {
  for (int i = 2; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
  }
  return false;
}

constexpr bool isZero(const Wide& a) { return (a.limb[0] | a.limb[1] | a.limb[2]) == 0; }

constexpr int bitLength(const Wide& a) {
  for (int i = 2; i >= 0; --i) {
    if (a.limb[i] != 0) return 64 * i + 64 - std::countl_zero(a.limb[i]);
  }
  return 0;
}

constexpr Wide powerOfFive(int k) {
  Wide p{{1, 0, 0}};
  for (int i = 0; i < k; ++i) p = add(doubled(doubled(p)), p);
  return p;
}

// ceil(2^exponent / d), bit by bit.
constexpr Wide ceilPowerOfTwoOver(int exponent, const Wide& d) {
  Wide quotient{};
  Wide remainder{};
  for (int i = exponent; i >= 0; --i) {
    remainder = doubled(remainder);
    if (i == exponent) remainder.limb[0] |= 1;
    quotient = doubled(quotient);
    if (!below(remainder, d)) {
      remainder = subtract(remainder, d);
      quotient.limb[0] |= 1;
    }
  }
  return isZero(remainder) ? quotient : add(quotient, Wide{{1, 0, 0}});
}

// Decimal scales k = 5 - X0 for X0 from -45 (the smallest subnormal, 1.4e-45) to 38
// (the largest float, 3.4e38).
constexpr int kMinScale = -33;
constexpr int kMaxScale = 50;
// Up to this scale the constant is moved up into [2^103, 2^104): the product with m then
// has its integer part T in its upper half (the shift is 97 to 111), so one full
// product and one low one give it. Above it (only subnormals below 10^-39), 5^k has 105
// bits or more and the product takes three limbs.
constexpr int kMaxNarrowScale = 44;

// The constant for scale k and `base`, with shift = base - e2.
struct Scale {
  std::uint64_t high;
  std::uint64_t low;
  int base;
};

constexpr std::array<Scale, kMaxScale - kMinScale + 1> makeScales() {
  std::array<Scale, kMaxScale - kMinScale + 1> scales{};
  for (int k = kMinScale; k <= kMaxScale; ++k) {
    Wide constant{};
    int base = 0;
    if (k >= 0) {
      // 5^k * 2^a, exact; shift = a - (e2 + k + 1).
      constant = powerOfFive(k);
      base = -(k + 1);
      for (; k <= kMaxNarrowScale && bitLength(constant) < 104; ++base) constant = doubled(constant);
    } else {
      // R = ceil(2^L / 5^j) with L = 103 + bit length of 5^j, so R lies in [2^103, 2^104);
      // L is at least the 25 + bit length of 5^(2j) that exactness asks for.
      const int j = -k;
      const int exponent = 103 + bitLength(powerOfFive(j));
      if (exponent < 25 + bitLength(powerOfFive(2 * j))) throw "a reciprocal is not exact enough";
      constant = ceilPowerOfTwoOver(exponent, powerOfFive(j));
      base = exponent + j - 1;  // shift = L - t = L - (e2 + 1 - j)
    }
    if (constant.limb[2] != 0) throw "a scale constant is wider than 128 bits";
    if (k <= kMaxNarrowScale && bitLength(constant) != 104) throw "a narrow constant is not in [2^103, 2^104)";
    scales[static_cast<std::size_t>(k - kMinScale)] = Scale{constant.limb[1], constant.limb[0], base};
  }
  return scales;
}

constexpr std::array<Scale, kMaxScale - kMinScale + 1> kScales = makeScales();

// The 128-bit product of two 64-bit numbers as {high, low}.
struct Product {
  std::uint64_t high;
  std::uint64_t low;
};

inline Product multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
#endif
}

}  // namespace

SixDigits roundSixDigits(float magnitude) {
  // Step 1: decode the float as m * 2^e2.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biased = static_cast<int>(bits >> 23);
  std::uint64_t m = bits & 0x7fffffu;
  int e2 = -149;
  if (biased != 0) {
    m |= 0x800000u;
    e2 = biased - 150;
  }

  // Step 2: X0 = floor(E * log10(2)) for magnitude in [2^E, 2^(E+1)); the exponent of the
  // rounded value is X0, X0 + 1 or (after a carry) X0 + 2. 78913 / 2^18 is log10(2) to
  // seven digits, exact floors for |E| < 2^11.
  const int e = e2 + 63 - std::countl_zero(m);
  int x = (e * 78913) >> 18;

  // Step 3: T = floor(2 * magnitude * 10^(5 - X0)), below 2 * 10^7.
  const int k = 5 - x;
  const Scale& scale = kScales[static_cast<std::size_t>(k - kMinScale)];
  const int shift = scale.base - e2;
  std::uint64_t t;
  if (k <= kMaxNarrowScale) {
    // floor(m * C / 2^64) fits 64 bits, since m * C < 2^128.
    const std::uint64_t upper = m * scale.high + multiply(m, scale.low).high;
    t = upper >> (shift - 64);
  } else {
    const Product low = multiply(m, scale.low);
    const Product high = multiply(m, scale.high);
    std::uint64_t limbs[4] = {low.low, low.high + high.low, high.high, 0};
    limbs[2] += limbs[1] < high.low ? 1 : 0;
    const int word = shift >> 6;
    const int within = shift & 63;
    // The upper limb goes in two steps, so that a shift of 64 - 0 never happens.
    t = (limbs[word] >> within) | ((limbs[word + 1] << 1) << (63 - within));
  }

  // Step 4: a magnitude of at least 10^(X0 + 1) has exponent X0 + 1: one digit less.
  // floor(floor(y) / 10) = floor(y / 10), so T stays exact. Without a branch, since
  // either case is common.
  const std::uint64_t longer = t >= 2'000'000 ? 1 : 0;
  const std::uint64_t mask = 0 - longer;
  t = ((t / 10) & mask) | (t & ~mask);
  x += static_cast<int>(longer);

  // Step 5: round half up on 2S, and a carry into a seventh digit.
  auto digits = static_cast<std::uint32_t>((t + 1) >> 1);
  if (digits == 1'000'000) {
    digits = 100'000;
    ++x;
  }
  return {digits, x};
}

}  // namespace tavelo
