// Fast cosine and sine of single-precision angles, rounded to single precision.
//
// Why it matches the standard library bit for bit: let v be our double result and g the
// library's, both close to the true value y. Rounding to single precision is a step
// function whose steps sit at the midpoints between neighbouring floats. If no midpoint
// lies within |v - y| + |g - y| of v, then v and g round to the same float. We bound
// |v - y| by a few units in the last place of v (ulps) below, allow the library a
// thousand times more, and send every angle whose v lies within kGuardUlps of a midpoint
// to the library. In a double whose float rounding is normal, the midpoints are exactly
// the values whose low 29 mantissa bits read 1 followed by 28 zeros, so the distance in
// ulps is read off the bit pattern. (The powers of two, where the ulp changes, are
// floats themselves and lie 2^28 ulps from the nearest midpoint.)

#include "spectrum/rounded_sincos.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "spectrum/wide_vectors.h"

namespace tavelo {
namespace {

// Step 1: reduction. n = nearest integer to a * 2/pi, r = a - n * pi/2, with pi/2 split
// into kPio2Hi + kPio2Mid + kPio2Lo. The first two hold 21 significant bits each, so for
// |a| <= 2^31 (|n| < 2^31) both products with n are exact, and so are both differences:
// a - n*kPio2Hi is a multiple of 2^-24 (a float of at least 0.5, or n = 0) below 2^11,
// and the next difference a multiple of 2^-42 below 1. Only n * kPio2Lo (below 2^-13)
// and the last difference round; with the split's own error (below 2^-103 per unit of n)
// r is off by less than 2^-65 plus half its own ulp.
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPio2Hi = 0x1.921fb0p+0;
constexpr double kPio2Mid = 0x1.5110b0p-22;
constexpr double kPio2Lo = 0x1.18469898cc517p-44;
constexpr double kRoundShift = 0x1.8p52;  // adding it rounds to an integer, kept in the low bits
constexpr double kMaxAngle = 0x1p31;

// Step 2: on |r| <= pi/4 (a little beyond when n rounded up) the classic minimax
// polynomials of sine and cosine are within 2^-58 relative; evaluated in double they
// stay within about 2 ulps.
constexpr double kS1 = -1.66666666666666324348e-01;
constexpr double kS2 = 8.33333333332248946124e-03;
constexpr double kS3 = -1.98412698298579493134e-04;
constexpr double kS4 = 2.75573137070700676789e-06;
constexpr double kS5 = -2.50507602534068634195e-08;
constexpr double kS6 = 1.58969099521155010221e-10;
constexpr double kC1 = 4.16666666666666019037e-02;
constexpr double kC2 = -1.38888888888741095749e-03;
constexpr double kC3 = 2.48015872894767294178e-05;
constexpr double kC4 = -2.75573143513906633035e-07;
constexpr double kC5 = 2.08757232129817482790e-09;
constexpr double kC6 = -1.13596475577881948265e-11;

// Step 3: the check. Results below 2^-14 go to the library, since the reduction's 2^-65
// could be more than an ulp of them; above it the reduction adds at most one ulp, so our
// error is a few ulps and kGuardUlps leaves the library a thousand.
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kSmallest = 0x3f10000000000000;  // bits of 2^-14
constexpr std::int64_t kLowMask = (std::int64_t{1} << 29) - 1;
constexpr std::int64_t kMidpoint = std::int64_t{1} << 28;
constexpr std::int64_t kGuardUlps = std::int64_t{1} << 12;

// 1 when the float rounding of the double with these bits may differ from the library's.
[[gnu::always_inline]] inline int doubtful(std::uint64_t bits) {
  const std::uint64_t magnitude = bits & ~kSignBit;
  const std::int64_t fromMidpoint = static_cast<std::int64_t>(magnitude & kLowMask) - kMidpoint;
  return (magnitude < kSmallest) | (fromMidpoint <= kGuardUlps && fromMidpoint >= -kGuardUlps);
}

// The body of every version: inlined into each, so that each is compiled for its own
// instruction set.
[[gnu::always_inline]] inline void cosSinBody(const float* angles, float* cosines, float* sines, int count) {
  constexpr int kBatch = 64;
  for (int first = 0; first < count; first += kBatch) {
    const int n = count - first < kBatch ? count - first : kBatch;
    const float* angle = angles + first;
    float* cosine = cosines + first;
    float* sine = sines + first;
    int doubts[kBatch];
    int anyDoubt = 0;
    for (int i = 0; i < n; ++i) {
      const double a = angle[i];
      const double shifted = a * kTwoOverPi + kRoundShift;
      const double q = shifted - kRoundShift;
      const std::uint64_t quadrant = std::bit_cast<std::uint64_t>(shifted);
      const double r = ((a - q * kPio2Hi) - q * kPio2Mid) - q * kPio2Lo;

      const double z = r * r;
      const double s = r + (z * r) * (kS1 + z * (kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)))));
      const double half = 0.5 * z;
      const double w = 1.0 - half;
      const double c =
          w + (((1.0 - w) - half) + (z * z) * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6))))));

      // Quadrant n mod 4: sin(a) is s, c, -s, -c and cos(a) is c, -s, -c, s. Chosen by
      // masks on the bit patterns, so no value passes through arithmetic again.
      const std::uint64_t sBits = std::bit_cast<std::uint64_t>(s);
      const std::uint64_t cBits = std::bit_cast<std::uint64_t>(c);
      const std::uint64_t swap = std::uint64_t{0} - (quadrant & 1);
      const std::uint64_t negate = (quadrant & 2) << 62;
      const std::uint64_t sinBits = ((sBits & ~swap) | (cBits & swap)) ^ negate;
      const std::uint64_t cosBits = ((cBits & ~swap) | ((sBits ^ kSignBit) & swap)) ^ negate;

      sine[i] = static_cast<float>(std::bit_cast<double>(sinBits));
      cosine[i] = static_cast<float>(std::bit_cast<double>(cosBits));
      doubts[i] = doubtful(sinBits) | doubtful(cosBits) | !(std::fabs(a) <= kMaxAngle);
      anyDoubt |= doubts[i];
    }
    if (!anyDoubt) continue;  // about one batch in a hundred has a doubtful angle
    for (int i = 0; i < n; ++i) {
      if (doubts[i]) {
        cosine[i] = static_cast<float>(std::cos(double(angle[i])));
        sine[i] = static_cast<float>(std::sin(double(angle[i])));
      }
    }
  }
}

void cosSinBaseline(const float* angles, float* cosines, float* sines, int count) {
  cosSinBody(angles, cosines, sines, count);
}

#if TAVELO_TARGET_VERSIONS
TAVELO_TARGET_256 void cosSin256(const float* angles, float* cosines, float* sines, int count) {
  cosSinBody(angles, cosines, sines, count);
}
TAVELO_TARGET_512 void cosSin512(const float* angles, float* cosines, float* sines, int count) {
  cosSinBody(angles, cosines, sines, count);
}
#endif

using CosSinVersion = void (*)(const float*, float*, float*, int);

CosSinVersion versionFor(VectorWidth width) {
  switch (width) {
#if TAVELO_TARGET_VERSIONS
    case VectorWidth::wide512: return cosSin512;
    case VectorWidth::wide256: return cosSin256;
#endif
    default: return cosSinBaseline;
  }
}

// The widest version this processor runs, chosen once.
CosSinVersion widestVersion() {
  for (const VectorWidth width : {VectorWidth::wide512, VectorWidth::wide256}) {
    if (vectorWidthAvailable(width)) return versionFor(width);
  }
  return cosSinBaseline;
}

}  // namespace

void roundedCosSin(const float* angles, float* cosines, float* sines, int count) {
  static const CosSinVersion widest = widestVersion();
  widest(angles, cosines, sines, count);
}

bool roundedCosSinWith(VectorWidth width, const float* angles, float* cosines, float* sines, int count) {
  if (!vectorWidthAvailable(width)) return false;
  versionFor(width)(angles, cosines, sines, count);
  return true;
}

void roundedCosSinPlain(const float* angles, float* cosines, float* sines, int count) {
  for (int i = 0; i < count; ++i) {
    cosines[i] = static_cast<float>(std::cos(double(angles[i])));
    sines[i] = static_cast<float>(std::sin(double(angles[i])));
  }
}

}  // namespace tavelo
