#include "spectrum/fft_any.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "spectrum/for_chunks.h"
#include "spectrum/parallel_tasks.h"
#include "base/parallel_for.h"
#include "base/prefault.h"

namespace tavelo {
namespace {

using C = ComplexDouble;

// The plain product: std::complex's operator* also checks for infinities, which costs
// more than the product itself here.
inline C mul(C a, C b) {
  return C(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

inline C timesMinusI(C a) { return C(a.imag(), -a.real()); }

// exp(-2 pi i k / m) for 0 <= k < m. The index is folded into the first octant by the
// symmetries of cos and sin (exact integer steps), so the one rounded angle is at most
// pi/4 and each part comes straight from std::cos or std::sin.
C root(std::uint64_t k, std::uint64_t m) {
  double sinSign = 1.0;
  double cosSign = 1.0;
  bool swapped = false;
  if (2 * k > m) {  // 2 pi - x
    k = m - k;
    sinSign = -1.0;
  }
  if (4 * k > m) {  // pi - x, as the index m - 2k of 2m
    k = m - 2 * k;
    m = 2 * m;
    cosSign = -1.0;
  }
  if (8 * k > m) {  // pi/2 - x, as the index m - 4k of 4m
    k = m - 4 * k;
    m = 4 * m;
    swapped = true;
  }
  const double angle = 2.0 * std::numbers::pi * double(k) / double(m);
  double c = std::cos(angle);
  double s = std::sin(angle);
  if (swapped) std::swap(c, s);
  return C(cosSign * c, -sinSign * s);
}

// exp(-2 pi i k / m) for every k < m. When m is a multiple of 8 the first octant's
// values come from std::cos and std::sin and the others from them by the exact
// symmetries, so a long table costs an eighth of the calls; otherwise each is a root().
class RootTable {
 public:
  // With `wanted` false the table stays empty and looks nothing up.
  explicit RootTable(std::uint64_t m, bool wanted = true) : m_(m) {
    if (m % 8 != 0 || !wanted) return;
    octant_.resize(static_cast<std::size_t>(m / 8 + 1));
    forChunks(octant_.size(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        const double angle = 2.0 * std::numbers::pi * double(k) / double(m_);
        octant_[k] = C(std::cos(angle), std::sin(angle));
      }
    });
  }

  C operator()(std::uint64_t k) const {
    if (octant_.empty()) return root(k, m_);
    const std::uint64_t eighth = m_ / 8;
    double sinSign = -1.0;  // the table holds +sin; the root has -sin
    if (k > 4 * eighth) {
      k = m_ - k;
      sinSign = 1.0;
    }
    double cosSign = 1.0;
    if (k > 2 * eighth) {
      k = 4 * eighth - k;
      cosSign = -1.0;
    }
    C value;
    if (k > eighth) {
      const C base = octant_[static_cast<std::size_t>(2 * eighth - k)];
      value = C(base.imag(), base.real());
    } else {
      value = octant_[static_cast<std::size_t>(k)];
    }
    return C(cosSign * value.real(), sinSign * value.imag());
  }

 private:
  std::uint64_t m_;
  std::vector<C> octant_;  // (cos, sin) of 2 pi k / m for k in [0, m/8]
};

std::vector<std::size_t> factorize(std::size_t n) {
  std::vector<std::size_t> primes;
  for (std::size_t p = 2; p * p <= n; ++p) {
    while (n % p == 0) {
      primes.push_back(p);
      n /= p;
    }
  }
  if (n > 1) primes.push_back(n);
  return primes;
}

// The stage radices of a smooth length: eights first, then a four or a two, then the odd
// factors.
std::vector<std::size_t> radicesOf(std::size_t n) {
  std::vector<std::size_t> radices;
  while (n % 8 == 0) {
    radices.push_back(8);
    n /= 8;
  }
  if (n % 4 == 0) {
    radices.push_back(4);
    n /= 4;
  }
  if (n % 2 == 0) {
    radices.push_back(2);
    n /= 2;
  }
  for (std::size_t p : factorize(n)) radices.push_back(p);
  return radices;
}

// From this length on a plan whose length is a multiple of 8 keeps only the first
// octant of its roots (fft_any.h). Shorter plans (Welch's segments, used again and
// again) keep their tables.
constexpr std::size_t kLeanTablesFrom = std::size_t{1} << 20;

bool usesLeanTables(std::size_t n, TwiddleTables tables) {
  return tables == TwiddleTables::kByLength && n >= kLeanTablesFrom && n % 8 == 0;
}

bool isSmooth(std::size_t n) {
  const std::vector<std::size_t> primes = factorize(n);
  return primes.empty() || primes.back() <= kLargestDirectFactor;
}

// ---- Self-sorting mixed-radix stages -------------------------------------------------

// Stage with radix R after sub-transforms of length `span`: for each j = b*span + t, the
// inputs in[j + r*n/R] are twiddled by exp(-2 pi i r t / (span R)), transformed, and
// stored to out[b*span*R + t + r*span].
struct Stage {
  std::size_t radix = 0;
  std::size_t span = 0;
  std::vector<C> twiddles;  // at t*(radix-1) + r-1
  std::vector<C> roots;     // exp(-2 pi i q / radix), for the odd radices
};

inline void butterfly2(C* v) {
  const C a = v[0];
  v[0] = a + v[1];
  v[1] = a - v[1];
}

inline void butterfly4(C* v) {
  const C t0 = v[0] + v[2];
  const C t1 = v[0] - v[2];
  const C t2 = v[1] + v[3];
  const C t3 = timesMinusI(v[1] - v[3]);
  v[0] = t0 + t2;
  v[2] = t0 - t2;
  v[1] = t1 + t3;
  v[3] = t1 - t3;
}

inline void butterfly8(C* v) {
  C even[4] = {v[0], v[2], v[4], v[6]};
  C odd[4] = {v[1], v[3], v[5], v[7]};
  butterfly4(even);
  butterfly4(odd);
  constexpr double h = std::numbers::sqrt2 / 2.0;
  const C o1((odd[1].real() + odd[1].imag()) * h, (odd[1].imag() - odd[1].real()) * h);
  const C o2 = timesMinusI(odd[2]);
  const C o3((odd[3].imag() - odd[3].real()) * h, -(odd[3].imag() + odd[3].real()) * h);
  v[0] = even[0] + odd[0];
  v[4] = even[0] - odd[0];
  v[1] = even[1] + o1;
  v[5] = even[1] - o1;
  v[2] = even[2] + o2;
  v[6] = even[2] - o2;
  v[3] = even[3] + o3;
  v[7] = even[3] - o3;
}

inline void butterfly3(C* v) {
  constexpr double s = 0.86602540378443864676;  // sin(2 pi / 3)
  const C sum = v[1] + v[2];
  const C mid = v[0] - 0.5 * sum;
  const C rot = s * timesMinusI(v[1] - v[2]);
  v[0] = v[0] + sum;
  v[1] = mid + rot;
  v[2] = mid - rot;
}

// Any odd radix p: outputs k and p-k share the cosine part and differ in the sign of the
// sine part, which halves the products.
void butterflyOdd(C* v, std::size_t p, const C* roots) {
  C plus[kLargestDirectFactor / 2 + 1];
  C minus[kLargestDirectFactor / 2 + 1];
  const std::size_t half = p / 2;
  C total = v[0];
  for (std::size_t m = 1; m <= half; ++m) {
    plus[m] = v[m] + v[p - m];
    minus[m] = timesMinusI(v[m] - v[p - m]);
    total += plus[m];
  }
  C out[kLargestDirectFactor];
  out[0] = total;
  for (std::size_t k = 1; k <= half; ++k) {
    C cosPart = v[0];
    C sinPart(0.0, 0.0);
    std::size_t q = 0;
    for (std::size_t m = 1; m <= half; ++m) {
      q += k;
      if (q >= p) q -= p;
      const double c = roots[q].real();
      const double s = -roots[q].imag();
      cosPart += c * plus[m];
      sinPart += s * minus[m];
    }
    out[k] = cosPart + sinPart;
    out[p - k] = cosPart - sinPart;
  }
  std::copy(out, out + p, v);
}

template <std::size_t R>
void runFixedStage(const Stage& stage, const C* in, C* out, std::size_t n) {
  const std::size_t span = stage.span;
  const std::size_t stride = n / R;
  const std::size_t blocks = stride / span;
  const C* tw = stage.twiddles.data();
  for (std::size_t b = 0; b < blocks; ++b) {
    const C* src = in + b * span;
    C* dst = out + b * span * R;
    for (std::size_t t = 0; t < span; ++t) {
      C v[R];
      v[0] = src[t];
      const C* w = tw + t * (R - 1);
      for (std::size_t r = 1; r < R; ++r) v[r] = mul(src[t + r * stride], w[r - 1]);
      if constexpr (R == 2) butterfly2(v);
      if constexpr (R == 3) butterfly3(v);
      if constexpr (R == 4) butterfly4(v);
      if constexpr (R == 8) butterfly8(v);
      for (std::size_t r = 0; r < R; ++r) dst[t + r * span] = v[r];
    }
  }
}

void runOddStage(const Stage& stage, const C* in, C* out, std::size_t n) {
  const std::size_t p = stage.radix;
  const std::size_t span = stage.span;
  const std::size_t stride = n / p;
  const std::size_t blocks = stride / span;
  const C* tw = stage.twiddles.data();
  for (std::size_t b = 0; b < blocks; ++b) {
    const C* src = in + b * span;
    C* dst = out + b * span * p;
    for (std::size_t t = 0; t < span; ++t) {
      C v[kLargestDirectFactor];
      v[0] = src[t];
      const C* w = tw + t * (p - 1);
      for (std::size_t r = 1; r < p; ++r) v[r] = mul(src[t + r * stride], w[r - 1]);
      butterflyOdd(v, p, stage.roots.data());
      for (std::size_t r = 0; r < p; ++r) dst[t + r * span] = v[r];
    }
  }
}

struct StagePlan {
  std::size_t n = 1;
  std::vector<Stage> stages;

  explicit StagePlan(std::size_t length) : n(length) {
    std::size_t span = 1;
    for (std::size_t radix : radicesOf(n)) {
      Stage stage;
      stage.radix = radix;
      stage.span = span;
      stage.twiddles.reserve(span * (radix - 1));
      for (std::size_t t = 0; t < span; ++t) {
        for (std::size_t r = 1; r < radix; ++r) stage.twiddles.push_back(root(r * t, span * radix));
      }
      if (radix != 2 && radix != 3 && radix != 4 && radix != 8) {
        for (std::size_t q = 0; q < radix; ++q) stage.roots.push_back(root(q, radix));
      }
      stages.push_back(std::move(stage));
      span *= radix;
    }
  }

  // The result ends in data; scratch holds n values.
  void run(C* data, C* scratch) const {
    C* in = data;
    C* out = scratch;
    for (const Stage& stage : stages) {
      switch (stage.radix) {
        case 2: runFixedStage<2>(stage, in, out, n); break;
        case 3: runFixedStage<3>(stage, in, out, n); break;
        case 4: runFixedStage<4>(stage, in, out, n); break;
        case 8: runFixedStage<8>(stage, in, out, n); break;
        default: runOddStage(stage, in, out, n); break;
      }
      std::swap(in, out);
    }
    if (in != data) std::copy(in, in + n, data);
  }
};

// ---- Long smooth lengths: n = n1 * n2, both parts in cache --------------------------
//
// X[k1 + n1 k2] = sum_j2 exp(-2 pi i j2 k2 / n2) * exp(-2 pi i j2 k1 / n)
//                 * (sum_j1 x[j1 n2 + j2] exp(-2 pi i j1 k1 / n1))
// The columns j2 are transformed a few at a time (their elements gathered from whole
// cache lines), twiddled and stored as rows k1; the rows are then transformed and
// scattered, again a few at a time, to their places k1 + n1 k2.

constexpr std::size_t kBatch = 16;
constexpr std::size_t kSplitFrom = std::size_t{1} << 15;

struct SplitPlan {
  std::size_t n1;
  std::size_t n2;
  StagePlan columns;
  StagePlan rows;
  RootTable roots;          // exp(-2 pi i k / n)
  std::vector<C> twiddles;  // exp(-2 pi i j2 k1 / n) at j2*n1 + k1; empty when looked up in roots

  SplitPlan(std::size_t a, std::size_t b, TwiddleTables tables)
      : n1(a), n2(b), columns(a), rows(b), roots(std::uint64_t(a) * b, usesLeanTables(a * b, tables)) {
    if (usesLeanTables(n1 * n2, tables)) return;
    const std::uint64_t n = std::uint64_t(n1) * n2;
    resizeZeroed(twiddles, n1 * n2);
    parallelFor(static_cast<int>(n2), [&](int index) {
      const std::size_t j2 = static_cast<std::size_t>(index);
      for (std::size_t k1 = 0; k1 < n1; ++k1) twiddles[j2 * n1 + k1] = roots((std::uint64_t(j2) * k1) % n);
    });
  }

  // Column j2's twiddles times its values: from the table, or looked up as the table was
  // made (the same roots, so the same products).
  void twiddleColumn(C* column, std::size_t j2) const {
    if (!twiddles.empty()) {
      const C* tw = twiddles.data() + j2 * n1;
      for (std::size_t k1 = 0; k1 < n1; ++k1) column[k1] = mul(column[k1], tw[k1]);
      return;
    }
    const std::uint64_t n = std::uint64_t(n1) * n2;
    std::uint64_t index = 0;  // j2 * k1 mod n
    for (std::size_t k1 = 0; k1 < n1; ++k1) {
      column[k1] = mul(column[k1], roots(index));
      index += j2;
      if (index >= n) index -= n;
    }
  }

  void run(C* data, C* table) const {
    const std::size_t longest = std::max(n1, n2);
    const std::size_t columnTasks = (n2 + kBatch - 1) / kBatch;
    parallelTasks(columnTasks, [&](std::size_t task) {
      thread_local std::vector<C> buffer;
      buffer.resize(kBatch * longest + longest);
      C* work = buffer.data() + kBatch * longest;
      const std::size_t first = task * kBatch;
      const std::size_t count = std::min(kBatch, n2 - first);
      for (std::size_t j1 = 0; j1 < n1; ++j1) {
        const C* src = data + j1 * n2 + first;
        for (std::size_t c = 0; c < count; ++c) buffer[c * n1 + j1] = src[c];
      }
      for (std::size_t c = 0; c < count; ++c) {
        C* column = buffer.data() + c * n1;
        columns.run(column, work);
        twiddleColumn(column, first + c);
      }
      for (std::size_t k1 = 0; k1 < n1; ++k1) {
        C* dst = table + k1 * n2 + first;
        for (std::size_t c = 0; c < count; ++c) dst[c] = buffer[c * n1 + k1];
      }
    });
    const std::size_t rowTasks = (n1 + kBatch - 1) / kBatch;
    parallelTasks(rowTasks, [&](std::size_t task) {
      thread_local std::vector<C> buffer;
      buffer.resize(kBatch * longest + longest);
      C* work = buffer.data() + kBatch * longest;
      const std::size_t first = task * kBatch;
      const std::size_t count = std::min(kBatch, n1 - first);
      for (std::size_t c = 0; c < count; ++c) {
        C* row = buffer.data() + c * n2;
        std::copy(table + (first + c) * n2, table + (first + c + 1) * n2, row);
        rows.run(row, work);
      }
      for (std::size_t k2 = 0; k2 < n2; ++k2) {
        C* dst = data + k2 * n1 + first;
        for (std::size_t c = 0; c < count; ++c) dst[c] = buffer[c * n2 + k2];
      }
    });
  }
};

// The divisor of n nearest below its square root, built from n's own factors: each
// distinct prime p of multiplicity e multiplies the divisors so far by p, p^2 .. p^e, so
// every divisor is made once (2^22 has 23, not 2^22 products of its factors).
std::size_t splitPoint(std::size_t n) {
  std::size_t best = 1;
  std::vector<std::size_t> divisors{1};
  const std::vector<std::size_t> primes = factorize(n);
  for (std::size_t i = 0; i < primes.size();) {
    const std::size_t p = primes[i];
    std::size_t e = 0;
    while (i < primes.size() && primes[i] == p) {
      ++e;
      ++i;
    }
    const std::size_t existing = divisors.size();
    for (std::size_t j = 0; j < existing; ++j) {
      std::size_t d = divisors[j];
      for (std::size_t k = 0; k < e; ++k) {
        d *= p;
        divisors.push_back(d);
      }
    }
  }
  for (std::size_t d : divisors) {
    if (d * d <= n && d > best) best = d;
  }
  return best;
}

// The smallest 2^a 3^b 5^c at least `least`.
std::size_t smoothAtLeast(std::size_t least) {
  // Far above any length a plan is asked for, and with room to double without wrapping.
  std::size_t best = std::numeric_limits<std::size_t>::max() / 4;
  for (std::size_t p5 = 1; p5 < best; p5 *= 5) {
    for (std::size_t p35 = p5; p35 < best; p35 *= 3) {
      std::size_t value = p35;
      while (value < least) value *= 2;
      best = std::min(best, value);
    }
  }
  return best;
}

}  // namespace

// ---- The plan: one of three ways ------------------------------------------------------

struct FftPlan::Impl {
  std::size_t n = 1;
  std::unique_ptr<StagePlan> stages;
  std::unique_ptr<SplitPlan> split;
  // Chirp-z: X[k] = chirp[k] * sum_j (x[j] chirp[j]) conj(chirp[k - j]), the sum as a
  // cyclic convolution of length m through the inner plan.
  std::size_t m = 0;
  std::vector<C> chirp;   // exp(-i pi j^2 / n), the index j^2 reduced modulo 2n
  std::vector<C> kernel;  // the transform of conj(chirp) laid out cyclically, divided by m
  std::unique_ptr<FftPlan> inner;

  std::size_t outputs = 1;  // the chirp-z computes X[0..outputs) only

  Impl(std::size_t length, std::size_t wanted, TwiddleTables tables)
      : n(length), outputs(std::clamp<std::size_t>(wanted, 1, length)) {
    if (!isSmooth(n)) {
      buildChirp();
    } else if (n >= kSplitFrom) {
      const std::size_t n1 = splitPoint(n);
      split = std::make_unique<SplitPlan>(n1, n / n1, tables);
    } else {
      stages = std::make_unique<StagePlan>(n);
    }
  }

  // The cyclic convolution gives X[k] for k < outputs without wrapping when its length
  // is at least n + outputs - 1: the kernel's lags -(n-1)..outputs-1 then all fit.
  void buildChirp() {
    m = smoothAtLeast(n + outputs - 1);
    inner = std::make_unique<FftPlan>(m);
    chirp.resize(n);
    const std::uint64_t twice = 2 * std::uint64_t(n);
    forChunks(n, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) chirp[j] = root((std::uint64_t(j) * j) % twice, twice);
    });
    kernel.assign(m, C(0.0, 0.0));
    for (std::size_t j = 0; j < outputs; ++j) kernel[j] = std::conj(chirp[j]);
    for (std::size_t j = 1; j < n; ++j) kernel[m - j] = std::conj(chirp[j]);
    std::vector<C> scratch(inner->scratchSize());
    inner->forward(kernel.data(), scratch.data());
    const double scale = 1.0 / double(m);
    for (C& value : kernel) value *= scale;
  }

  std::size_t scratchSize() const {
    if (inner) return m + inner->scratchSize();
    return n;
  }

  void forward(C* data, C* scratch) const {
    if (stages) {
      stages->run(data, scratch);
    } else if (split) {
      split->run(data, scratch);
    } else {
      C* a = scratch;
      C* rest = scratch + m;
      forChunks(m, [&](std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j) a[j] = j < n ? mul(data[j], chirp[j]) : C(0.0, 0.0);
      });
      inner->forward(a, rest);
      // The inverse transform as conj(forward(conj(.))): the conjugate is taken here and
      // after, so no pass of its own.
      forChunks(m, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) a[k] = std::conj(mul(a[k], kernel[k]));
      });
      inner->forward(a, rest);
      forChunks(outputs, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) data[k] = mul(chirp[k], std::conj(a[k]));
      });
    }
  }
};

FftPlan::FftPlan(std::size_t n) : FftPlan(n, n) {}
FftPlan::FftPlan(std::size_t n, std::size_t outputs, TwiddleTables tables)
    : impl_(std::make_unique<Impl>(std::max<std::size_t>(n, 1), outputs, tables)) {}
FftPlan::~FftPlan() = default;
FftPlan::FftPlan(FftPlan&&) noexcept = default;
FftPlan& FftPlan::operator=(FftPlan&&) noexcept = default;

std::size_t FftPlan::size() const { return impl_->n; }
std::size_t FftPlan::scratchSize() const { return impl_->scratchSize(); }

void FftPlan::forward(ComplexDouble* data, ComplexDouble* scratch) const { impl_->forward(data, scratch); }

void FftPlan::inverse(ComplexDouble* data, ComplexDouble* scratch) const {
  const std::size_t n = impl_->n;
  for (std::size_t i = 0; i < n; ++i) data[i] = std::conj(data[i]);
  impl_->forward(data, scratch);
  for (std::size_t i = 0; i < n; ++i) data[i] = std::conj(data[i]);
}

// ---- Real input ----------------------------------------------------------------------

// One bin of a real transform from the half-length transform z of the packed samples:
// a = z[k], b = conj(z[n/2 - k]) (z[0] for k of 0 and n/2), w = exp(-2 pi i k / n).
inline C joinHalves(C a, C b, C w) {
  const C even = 0.5 * (a + b);
  const C odd = 0.5 * timesMinusI(a - b);
  return even + mul(w, odd);
}

struct RealFftPlan::Impl {
  std::size_t n;
  FftPlan complex;          // of n/2 for an even length, of n for an odd one
  RootTable roots;          // exp(-2 pi i k / n), even lengths with lean tables
  std::vector<C> twiddles;  // exp(-2 pi i k / n) for k in 0..n/2, other even lengths

  // An odd length needs only the first half of its complex transform's outputs.
  Impl(std::size_t length, TwiddleTables tables)
      : n(length),
        complex(length % 2 == 0 ? length / 2 : length, length % 2 == 0 ? length / 2 : length / 2 + 1, tables),
        roots(length, length % 2 == 0 && usesLeanTables(length, tables)) {
    if (n % 2 == 0 && !usesLeanTables(n, tables)) {
      const RootTable all(n);
      resizeZeroed(twiddles, n / 2 + 1);
      forChunks(twiddles.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) twiddles[k] = all(k);
      });
    }
  }

  C twiddle(std::size_t k) const { return twiddles.empty() ? roots(k) : twiddles[k]; }

  void forward(const double* input, C* output, C* scratch) const {
    if (n % 2 != 0) {
      C* z = scratch;
      forChunks(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j) z[j] = C(input[j], 0.0);
      });
      complex.forward(z, scratch + n);
      std::copy(z, z + n / 2 + 1, output);
      return;
    }
    // The even and odd samples as one complex sequence of half the length; the two
    // transforms are separated by their symmetries and joined with one twiddle.
    const std::size_t half = n / 2;
    C* z = scratch;
    forChunks(half, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) z[j] = C(input[2 * j], input[2 * j + 1]);
    });
    complex.forward(z, scratch + half);
    forChunks(half + 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        output[k] = joinHalves(z[k == half ? 0 : k], std::conj(z[k == 0 ? 0 : half - k]), twiddle(k));
      }
    });
  }

  // The same over the packed samples in data: bins k and n/2 - k are made together from
  // z[k] and z[n/2 - k], so each pair is read before it is written over.
  void forwardPacked(C* data, C* scratch) const {
    const std::size_t half = n / 2;
    C* z = data;
    complex.forward(z, scratch);
    const C first = z[0];
    z[0] = joinHalves(first, std::conj(first), twiddle(0));
    z[half] = joinHalves(first, std::conj(first), twiddle(half));
    // Pairs k < half - k, then the middle bin of an even half on its own.
    const std::size_t pairs = half == 0 ? 0 : (half - 1) / 2;
    forChunks(pairs, [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin + 1; k < end + 1; ++k) {
        const C low = z[k];
        const C high = z[half - k];
        z[k] = joinHalves(low, std::conj(high), twiddle(k));
        z[half - k] = joinHalves(high, std::conj(low), twiddle(half - k));
      }
    });
    if (half % 2 == 0 && half >= 2) {
      const std::size_t k = half / 2;
      const C middle = z[k];
      z[k] = joinHalves(middle, std::conj(middle), twiddle(k));
    }
  }
};

RealFftPlan::RealFftPlan(std::size_t n, TwiddleTables tables)
    : impl_(std::make_unique<Impl>(std::max<std::size_t>(n, 1), tables)) {}
RealFftPlan::~RealFftPlan() = default;
RealFftPlan::RealFftPlan(RealFftPlan&&) noexcept = default;
RealFftPlan& RealFftPlan::operator=(RealFftPlan&&) noexcept = default;

std::size_t RealFftPlan::size() const { return impl_->n; }

std::size_t RealFftPlan::scratchSize() const {
  const std::size_t first = impl_->n % 2 == 0 ? impl_->n / 2 : impl_->n;
  return first + impl_->complex.scratchSize();
}

void RealFftPlan::forward(const double* input, ComplexDouble* output, ComplexDouble* scratch) const {
  impl_->forward(input, output, scratch);
}

std::size_t RealFftPlan::packedScratchSize() const { return impl_->complex.scratchSize(); }

void RealFftPlan::forwardPacked(ComplexDouble* data, ComplexDouble* scratch) const {
  impl_->forwardPacked(data, scratch);
}

// ---- One-shot helpers and the reference ---------------------------------------------

std::vector<ComplexDouble> fft(std::vector<ComplexDouble> data) {
  if (data.empty()) return data;
  const FftPlan plan(data.size());
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  plan.forward(data.data(), scratch.data());
  return data;
}

std::vector<ComplexDouble> realFft(const std::vector<double>& input) {
  if (input.empty()) return {};
  const RealFftPlan plan(input.size());
  std::vector<ComplexDouble> output(plan.outputSize());
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  plan.forward(input.data(), output.data(), scratch.data());
  return output;
}

std::vector<ComplexDouble> directDft(const std::vector<ComplexDouble>& data) {
  const std::size_t n = data.size();
  std::vector<ComplexDouble> result(n);
  for (std::size_t k = 0; k < n; ++k) {
    C sum(0.0, 0.0);
    for (std::size_t j = 0; j < n; ++j) sum += mul(data[j], root((std::uint64_t(j) * k) % n, n));
    result[k] = sum;
  }
  return result;
}

}  // namespace tavelo
