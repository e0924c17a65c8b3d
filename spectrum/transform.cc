// The fast transform. The butterflies of one stage touch disjoint pairs of elements, so
// they may run in any order and on any thread; each does the plain arithmetic on the
// plain twiddle (the same angle, rounded the same way, its cosine and sine rounded the
// same way), so the array ends up the same bit for bit. The order:
// - wide stages (groups longer than a block): every stage split into runs of butterflies
//   spread over the threads, one stage after the other;
// - then each block of kBlockLength elements on its own, all remaining stages at once,
//   while the block stays in cache; the blocks spread over the threads;
// - then the reordering and the scaling, in one pass over tiles spread over the threads.

#include "spectrum/transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/parallel_for.h"
#include "spectrum/rounded_sincos.h"
#include "spectrum/wide_vectors.h"

namespace tavelo {
namespace {

constexpr int kBlockLength = 1 << 13;  // 64 KiB of samples
constexpr int kRunLength = 1 << 12;    // butterflies per task in a wide stage
constexpr int kTwiddleBatch = 256;
constexpr int kShortHalf = 64;  // below it, twiddles are gathered over several groups

struct Stage {
  int half;      // h: distance between the two elements of a butterfly
  double scale;  // 2^j, exact
  double base;   // 2*pi/count as rounded to single, widened
  float sign;
};

Stage stageOf(int j, int count, float base, float sign) {
  return Stage{(count >> j) / 2, std::ldexp(1.0, j), double(base), sign};
}

// The angle of the twiddle of butterfly k, as the plain transform forms it: 2^j * k is
// exact, then the product with base is rounded to double and then to single.
inline float angleOf(const Stage& stage, int k) { return static_cast<float>(double(k) * stage.scale * stage.base); }

// One butterfly; the twiddle at a group start is exactly 1 and is not applied at all.
inline void butterfly(Complex* x, int k, int h) {
  const Complex t = x[k];
  x[k] = t + x[k + h];
  x[k + h] = t - x[k + h];
}

inline void butterfly(Complex* x, int k, int h, float cosine, float sine, float sign) {
  const Complex t = x[k];
  Complex d = t - x[k + h];
  x[k] = t + x[k + h];
  // -(sin * sign) rounded to single: sign is +-1, so it commutes with the rounding.
  d *= Complex(cosine, -(sine * sign));
  x[k + h] = d;
}

// Butterflies k = first .. last - 1 of the group that starts at `start`
// (last <= start + half).
TAVELO_WIDE_VECTORS
void groupRun(Complex* x, const Stage& stage, int start, int first, int last) {
  const int h = stage.half;
  if (first == start && first < last) butterfly(x, first++, h);
  float angles[kTwiddleBatch];
  float cosines[kTwiddleBatch];
  float sines[kTwiddleBatch];
  for (int k = first; k < last; k += kTwiddleBatch) {
    const int n = std::min(kTwiddleBatch, last - k);
    for (int i = 0; i < n; ++i) angles[i] = angleOf(stage, k + i);
    roundedCosSin(angles, cosines, sines, n);
    for (int i = 0; i < n; ++i) butterfly(x, k + i, h, cosines[i], sines[i], stage.sign);
  }
}

// Every butterfly of a stage with short groups inside [first, last), a whole number of
// groups: the twiddles of several groups are computed in one batch.
void shortGroups(Complex* x, const Stage& stage, int first, int last) {
  const int h = stage.half;
  float angles[kTwiddleBatch];
  float cosines[kTwiddleBatch];
  float sines[kTwiddleBatch];
  int uppers[kTwiddleBatch];
  int n = 0;
  const auto flush = [&] {
    roundedCosSin(angles, cosines, sines, n);
    for (int i = 0; i < n; ++i) butterfly(x, uppers[i], h, cosines[i], sines[i], stage.sign);
    n = 0;
  };
  for (int s = first; s < last; s += 2 * h) {
    butterfly(x, s, h);
    for (int k = s + 1; k < s + h; ++k) {
      uppers[n] = k;
      angles[n] = angleOf(stage, k);
      if (++n == kTwiddleBatch) flush();
    }
  }
  if (n > 0) flush();
}

void narrowStage(Complex* x, const Stage& stage, int first, int last) {
  if (stage.half >= kShortHalf) {
    for (int s = first; s < last; s += 2 * stage.half) groupRun(x, stage, s, s, s + stage.half);
  } else {
    shortGroups(x, stage, first, last);
  }
}

// Reverses the lowest `bits` bits of v, as bitReverse does for 0 <= v < 2^bits.
unsigned reverseLow(unsigned v, int bits) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
  v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
  v = (v >> 16) | (v << 16);
  return bits == 0 ? 0 : v >> (32 - bits);
}

// The reordering puts old element rev(i) at i, which is what the plain loop's exchanges
// do; every element is divided once, as by the plain loop.
struct Reorder {
  Complex* x;
  int m;
  bool forward;
  float divisor;

  void finish(Complex& value) const {
    if (forward) value /= divisor;
  }

  // Indices s of [first, last) with their partners, for small transforms.
  void simple(unsigned first, unsigned last) const {
    for (unsigned s = first; s < last; ++s) {
      const unsigned r = reverseLow(s, m);
      if (s > r) continue;
      if (s < r) {
        std::swap(x[s], x[r]);
        finish(x[r]);
      }
      finish(x[s]);
    }
  }

  // An index is (high, middle, low) with kTileBits bits at each end; its reverse is
  // (rev low, rev middle, rev high). The elements with middle part mid form a tile of
  // 2^kTileBits rows of contiguous elements, and they all land in the tile of rev(mid):
  // both tiles are read row by row and written row by row.
  static constexpr int kTileBits = 5;
  static constexpr int kTileSide = 1 << kTileBits;

  void tiles(unsigned midFirst, unsigned midLast) const {
    const int midBits = m - 2 * kTileBits;
    const auto at = [&](unsigned high, unsigned mid, unsigned low) -> Complex& {
      return x[(high << (m - kTileBits)) | (mid << kTileBits) | low];
    };
    Complex a[kTileSide][kTileSide];
    Complex b[kTileSide][kTileSide];
    for (unsigned mid = midFirst; mid < midLast; ++mid) {
      const unsigned partner = reverseLow(mid, midBits);
      if (partner < mid) continue;
      for (unsigned high = 0; high < kTileSide; ++high) {
        for (unsigned low = 0; low < kTileSide; ++low) {
          a[high][low] = at(high, mid, low);
          b[high][low] = at(high, partner, low);
        }
      }
      for (unsigned high = 0; high < kTileSide; ++high) {
        const unsigned revHigh = reverseLow(high, kTileBits);
        for (unsigned low = 0; low < kTileSide; ++low) {
          const unsigned revLow = reverseLow(low, kTileBits);
          Complex& intoPartner = at(revLow, partner, revHigh);
          intoPartner = a[high][low];
          finish(intoPartner);
          if (partner != mid) {
            Complex& intoMid = at(revLow, mid, revHigh);
            intoMid = b[high][low];
            finish(intoMid);
          }
        }
      }
    }
  }
};

void reorder(Complex* x, int count, int m, bool forward) {
  const Reorder job{x, m, forward, static_cast<float>(count)};
  if (m < 2 * Reorder::kTileBits + 4) {
    job.simple(0, static_cast<unsigned>(count));
    return;
  }
  const int mids = 1 << (m - 2 * Reorder::kTileBits);
  const int midsPerTask = std::max(1, mids / 256);
  parallelFor(mids / midsPerTask, [&](int task) {
    const unsigned first = static_cast<unsigned>(task * midsPerTask);
    job.tiles(first, first + static_cast<unsigned>(midsPerTask));
  });
}

}  // namespace

bool transform(Complex* samples, int count, bool forward) {
  const float sign = forward ? 1.0f : -1.0f;
  const int m = stageCount(count);
  if (m < 0) return false;
  const float base = static_cast<float>(std::acos(0.0) * 2.0 * 2.0 / count);

  // Wide stages: group length count >> j above a block.
  int j = 0;
  for (; j < m && (count >> j) > kBlockLength; ++j) {
    const Stage stage = stageOf(j, count, base, sign);
    const int groupLength = count >> j;
    const int runsPerGroup = stage.half / kRunLength;  // half >= kBlockLength / 2 >= kRunLength
    parallelFor((count / groupLength) * runsPerGroup, [&](int task) {
      const int start = (task / runsPerGroup) * groupLength;
      const int first = start + (task % runsPerGroup) * kRunLength;
      groupRun(samples, stage, start, first, first + kRunLength);
    });
  }

  // Narrow stages, block by block.
  const int firstNarrow = j;
  const int blockLength = std::min(count, kBlockLength);
  parallelFor(count / blockLength, [&](int block) {
    const int first = block * blockLength;
    for (int narrow = firstNarrow; narrow < m; ++narrow) {
      narrowStage(samples, stageOf(narrow, count, base, sign), first, first + blockLength);
    }
  });

  reorder(samples, count, m, forward);
  return true;
}

}  // namespace tavelo
