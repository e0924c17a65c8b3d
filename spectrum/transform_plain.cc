// The plain transform: one butterfly at a time, every twiddle computed from its own
// single-precision angle. It stays as the reference that any faster path must match
// bit for bit.

#include "spectrum/transform.h"

#include <cmath>
#include <utility>

namespace tavelo {
namespace {

// The twiddle of the butterfly whose upper element is k (its absolute index in the array,
// not its offset in the group) in stage j. 2^j * k stays below 2^60 and has at most 30
// significant bits, so it is exact as a double; the angle is rounded to single before
// its cosine and sine are taken.
Complex twiddle(int j, int k, float base, float sign) {
  const double stepIndex = std::ldexp(double(k), j);
  const float angle = static_cast<float>(stepIndex * double(base));
  const float wr = static_cast<float>(std::cos(double(angle)));
  const float wi = static_cast<float>(-(std::sin(double(angle)) * double(sign)));
  return Complex(wr, wi);
}

}  // namespace

bool transformPlain(Complex* samples, int count, bool forward) {
  // Step 1: the direction.
  const float sign = forward ? 1.0f : -1.0f;

  // Step 2: nothing is computed or touched unless count is a power of two up to 2^30.
  const int m = stageCount(count);
  if (m < 0) return false;

  // Step 3: 2*pi/count, the factors applied one after the other, rounded to single.
  const float base = static_cast<float>(std::acos(0.0) * 2.0 * 2.0 / count);

  // Step 4: decimation in frequency, groups of length L halving every stage.
  int groupLength = count;
  int half = count / 2;
  for (int j = 0; j < m; ++j) {
    for (int s = 0; s < count; s += groupLength) {
      for (int k = s; k < s + half; ++k) {
        const int l = k + half;
        const Complex t = samples[k];
        samples[k] = t + samples[l];
        samples[l] = t - samples[l];
        // At k == s the twiddle is exactly 1: no multiplication at all.
        if (k != s) samples[l] *= twiddle(j, k, base, sign);
      }
    }
    groupLength = half;
    half /= 2;
  }

  // Step 5: natural order.
  for (int s = 0; s < count; ++s) {
    const int r = bitReverse(s, m);
    if (s < r) std::swap(samples[s], samples[r]);
  }

  // Step 6: the forward spectrum is scaled by 1/count (exact, count being a power of two,
  // unless the quotient falls below the normal range).
  if (forward) {
    const float divisor = static_cast<float>(count);
    for (int i = 0; i < count; ++i) samples[i] /= divisor;
  }
  return true;
}

int stageCount(int count) {
  for (int m = 0; m <= 30; ++m) {
    if (count == (1 << m)) return m;
  }
  return -1;
}

int bitReverse(int value, int bits) {
  int result = 0;
  for (int i = 0; i < bits; ++i) {
    if (i > 0) {
      result <<= 1;
      value >>= 1;  // arithmetic shift: a negative value keeps feeding ones
    }
    result += value & 1;
  }
  return result;
}

}  // namespace tavelo
