// The accurate transform. Step 1: the samples, widened and scaled by 1/N (exact: every
// value of a float times 2^-30 is a normal double), are placed at their bit-reversed
// index. Step 2: the stages, group length L = 2, 4, .. N; a butterfly at offset k of a
// group takes the lower element a and the upper b and leaves a + w*b and a - w*b, with
// w = w_L^k, and no product at all at k = 0, where w is exactly 1.
//
// The fast path keeps a table of w_N^i for i < N/2: 2*pi*(k*N/L) rounded and divided by
// N is exactly 2*pi*k rounded and divided by L (the factors are powers of two), so
// table[k*N/L] is the very twiddle the plain path computes for offset k of length L.
// The stages up to a block's length run block by block from a compact copy of their
// twiddles, the longer ones split into runs of butterflies; all spread over the threads.

#include "spectrum/accurate_transform.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/parallel_for.h"
#include "base/prefault.h"
#include "spectrum/transform.h"

namespace tavelo {
namespace {

using Value = std::complex<double>;

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr int kBlockLength = 1 << 13;  // 128 KiB of values
constexpr int kRunLength = 1 << 12;    // butterflies per task in a wide stage
constexpr int kTableTask = 1 << 12;    // twiddles per task

Value twiddleOf(int k, int groupLength) {
  const double angle = kTwoPi * double(k) / double(groupLength);
  return Value(std::cos(angle), -std::sin(angle));
}

// The product spelled out: the library's complex product also guards infinities, and the
// two paths must round alike.
inline Value times(Value a, Value w) {
  return Value(a.real() * w.real() - a.imag() * w.imag(), a.real() * w.imag() + a.imag() * w.real());
}

inline void butterfly(Value* x, int k, int h) {
  const Value a = x[k];
  const Value b = x[k + h];
  x[k] = a + b;
  x[k + h] = a - b;
}

inline void butterfly(Value* x, int k, int h, Value w) {
  const Value a = x[k];
  const Value b = times(x[k + h], w);
  x[k] = a + b;
  x[k + h] = a - b;
}

// Butterflies at offsets [first, last) of the group starting at `start`.
void groupRun(Value* x, int start, int first, int last, int h, const Value* twiddles, int stride) {
  int k = first;
  if (k == 0 && k < last) {
    butterfly(x, start, h);
    ++k;
  }
  for (; k < last; ++k)
    butterfly(x, start + k, h, twiddles[static_cast<std::size_t>(k) * static_cast<std::size_t>(stride)]);
}

bool allocate(std::vector<Value>& v, std::size_t size) {
  try {
    resizeZeroed(v, size);
    return true;
  } catch (const std::bad_alloc&) {
    v.clear();
    v.shrink_to_fit();
    return false;
  }
}

inline Value widened(Complex c, double scale) { return Value(double(c.real()) * scale, double(c.imag()) * scale); }
inline Value widened(double x, double scale) { return Value(x * scale, 0.0); }

// Step 1 as the plain path takes it: out[i] = samples[rev(i)] / N.
template <class Sample>
void placeReversed(std::span<const Sample> samples, Value* out, int m, double scale) {
  const int count = 1 << m;
  for (int i = 0; i < count; ++i) out[i] = widened(samples[static_cast<std::size_t>(bitReverse(i, m))], scale);
}

// The lowest `bits` bits of v reversed.
unsigned reversed(unsigned v, int bits) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
  v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
  v = (v >> 16) | (v << 16);
  return bits == 0 ? 0 : v >> (32 - bits);
}

// Step 1 in tiles. An index is (high, middle, low) with kTileBits bits at each end, and
// its reverse is (rev low, rev middle, rev high): the values for the tile of one middle
// part all come from the tile of the reversed middle part, read and written row by row.
constexpr int kTileBits = 5;
constexpr unsigned kTileSide = 1u << kTileBits;

template <class Sample>
void placeTiles(std::span<const Sample> samples, Value* out, int m, double scale, unsigned midFirst, unsigned midLast) {
  const int midBits = m - 2 * kTileBits;
  Sample tile[kTileSide][kTileSide];
  for (unsigned mid = midFirst; mid < midLast; ++mid) {
    const std::size_t source = std::size_t{reversed(mid, midBits)} << kTileBits;
    for (unsigned high = 0; high < kTileSide; ++high) {
      const Sample* row = samples.data() + ((std::size_t{high} << (m - kTileBits)) | source);
      for (unsigned low = 0; low < kTileSide; ++low) tile[high][low] = row[low];
    }
    for (unsigned high = 0; high < kTileSide; ++high) {
      Value* row = out + ((std::size_t{high} << (m - kTileBits)) | (std::size_t{mid} << kTileBits));
      const unsigned revHigh = reversed(high, kTileBits);
      for (unsigned low = 0; low < kTileSide; ++low) row[low] = widened(tile[reversed(low, kTileBits)][revHigh], scale);
    }
  }
}

// With `release`, the samples' own vector is emptied once they are placed, before the
// twiddle table is made, so that the two are never held together.
template <class Sample>
bool transformFast(std::span<const Sample> samples, std::vector<Value>& spectrum,
                   std::vector<Sample>* release = nullptr) {
  spectrum.clear();
  const int count = samples.size() > (std::size_t{1} << 30) ? 0 : static_cast<int>(samples.size());
  const int m = stageCount(count);
  if (m < 0) return false;
  std::vector<Value> table;
  if (!allocate(spectrum, samples.size()) ||
      (release == nullptr && !allocate(table, static_cast<std::size_t>(std::max(1, count / 2))))) {
    spectrum = {};
    return false;
  }
  Value* x = spectrum.data();
  const double scale = 1.0 / double(count);
  if (m < 2 * kTileBits + 4) {
    placeReversed(samples, x, m, scale);
  } else {
    const int mids = 1 << (m - 2 * kTileBits);
    const int midsPerTask = std::max(1, mids / 256);
    parallelFor(mids / midsPerTask, [&](int task) {
      const unsigned first = static_cast<unsigned>(task * midsPerTask);
      placeTiles(samples, x, m, scale, first, first + static_cast<unsigned>(midsPerTask));
    });
  }
  if (release != nullptr) {
    std::vector<Sample>().swap(*release);
    if (!allocate(table, static_cast<std::size_t>(std::max(1, count / 2)))) {
      spectrum = {};
      return false;
    }
  }
  parallelFor((count / 2 + kTableTask - 1) / kTableTask, [&](int task) {
    const int last = std::min(count / 2, (task + 1) * kTableTask);
    for (int i = task * kTableTask; i < last; ++i) table[static_cast<std::size_t>(i)] = twiddleOf(i, count);
  });

  // Short stages, block by block. compact[h - 1 + k] is the twiddle of offset k for
  // half length h.
  const int blockLength = std::min(count, kBlockLength);
  std::vector<Value> compact(static_cast<std::size_t>(blockLength));
  for (int h = 1; 2 * h <= blockLength; h *= 2) {
    const int stride = count / (2 * h);
    for (int k = 0; k < h; ++k)
      compact[static_cast<std::size_t>(h - 1 + k)] = table[static_cast<std::size_t>(k * stride)];
  }
  parallelFor(count / blockLength, [&](int block) {
    Value* b = x + static_cast<std::ptrdiff_t>(block) * blockLength;
    for (int h = 1; 2 * h <= blockLength; h *= 2) {
      const Value* w = compact.data() + (h - 1);
      for (int start = 0; start < blockLength; start += 2 * h) groupRun(b, start, 0, h, h, w, 1);
    }
  });

  // Long stages: runs of butterflies of one stage at a time.
  for (int h = blockLength; h < count; h *= 2) {
    const int stride = count / (2 * h);
    const int runsPerGroup = h / kRunLength;  // h >= kBlockLength >= kRunLength
    parallelFor((count / (2 * h)) * runsPerGroup, [&](int task) {
      const int start = (task / runsPerGroup) * 2 * h;
      const int first = (task % runsPerGroup) * kRunLength;
      groupRun(x, start, first, first + kRunLength, h, table.data(), stride);
    });
  }
  return true;
}

template <class Sample>
bool transformPlain(std::span<const Sample> samples, std::vector<Value>& spectrum) {
  spectrum.clear();
  const int count = samples.size() > (std::size_t{1} << 30) ? 0 : static_cast<int>(samples.size());
  const int m = stageCount(count);
  if (m < 0 || !allocate(spectrum, samples.size())) return false;
  Value* x = spectrum.data();

  // Step 1: bit-reversed order, scaled.
  placeReversed(samples, x, m, 1.0 / double(count));

  // Step 2: the stages.
  for (int groupLength = 2; groupLength <= count; groupLength *= 2) {
    const int h = groupLength / 2;
    for (int start = 0; start < count; start += groupLength) {
      butterfly(x, start, h);
      for (int k = 1; k < h; ++k) butterfly(x, start + k, h, twiddleOf(k, groupLength));
    }
  }
  return true;
}

}  // namespace

bool accurateTransform(std::span<const Complex> samples, std::vector<Value>& spectrum) {
  return transformFast(samples, spectrum);
}
bool accurateTransformPlain(std::span<const Complex> samples, std::vector<Value>& spectrum) {
  return transformPlain(samples, spectrum);
}
bool accurateRealTransform(std::span<const double> samples, std::vector<Value>& spectrum) {
  return transformFast(samples, spectrum);
}
bool accurateRealTransformInPlace(std::vector<double>& samples, std::vector<Value>& spectrum) {
  spectrum.clear();
  if (stageCount(samples.size() > (std::size_t{1} << 30) ? 0 : static_cast<int>(samples.size())) < 0) return false;
  return transformFast(std::span<const double>(samples), spectrum, &samples);
}
bool accurateRealTransformPlain(std::span<const double> samples, std::vector<Value>& spectrum) {
  return transformPlain(samples, spectrum);
}

}  // namespace tavelo
