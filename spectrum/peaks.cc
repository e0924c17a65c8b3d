#include "spectrum/peaks.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tavelo {
namespace {

using Cd = std::complex<double>;

// Windows of more points than this have their kernel taken from the same window of this
// many points at the same frequency in cycles per window: the shapes agree far closer
// than the estimate needs.
constexpr std::size_t kLongestDirectKernel = 4096;

// The coefficients of a cosine-sum window, w_n = sum_k a_k (-1)^k cos(2 pi k n / L), or
// none for the others.
std::vector<double> cosineCoefficients(WindowKind kind) {
  switch (kind) {
    case WindowKind::kBoxcar: return {1.0};
    case WindowKind::kHann: return {0.5, 0.5};
    case WindowKind::kHamming: return {0.54, 1.0 - 0.54};
    case WindowKind::kBlackman: return {0.42, 0.5, 0.08};
    case WindowKind::kBlackmanHarris: return {0.35875, 0.48829, 0.14128, 0.01168};
    case WindowKind::kFlattop: return {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    default: return {};
  }
}

// sum over n < L of exp(-2 pi i mu n / N), in closed form away from mu = 0.
Cd dirichlet(double mu, double length, double nfft) {
  const double denominator = std::sin(std::numbers::pi * mu / nfft);
  const double magnitude =
      std::fabs(denominator) < 1e-300 ? length : std::sin(std::numbers::pi * mu * length / nfft) / denominator;
  return std::polar(magnitude, -std::numbers::pi * mu * (length - 1.0) / nfft);
}

class Kernel {
 public:
  explicit Kernel(const SpectralResult& result)
      : length_(double(result.segmentLength)),
        nfft_(double(result.nfft)),
        coefficients_(cosineCoefficients(result.window.kind)) {
    if (coefficients_.empty() || result.segmentLength <= 64) {
      const std::size_t points = std::min(result.segmentLength, kLongestDirectKernel);
      window_ = makeWindow(result.window, points);
      coefficients_.clear();
    }
    zero_ = power(0.0);
  }

  // K(nu) / K(0), nu in bins of nfft.
  double operator()(double nu) const { return power(nu) / zero_; }

 private:
  double power(double nu) const { return std::norm(response(nu)); }

  Cd response(double nu) const {
    if (!coefficients_.empty()) {
      Cd sum(0.0, 0.0);
      const double shift = nfft_ / length_;
      for (std::size_t k = 0; k < coefficients_.size(); ++k) {
        const double a = (k % 2 == 0 ? 0.5 : -0.5) * coefficients_[k];
        const double offset = double(k) * shift;
        sum += a * (dirichlet(nu - offset, length_, nfft_) + dirichlet(nu + offset, length_, nfft_));
      }
      return sum;
    }
    // Cycles per window, evaluated on the (possibly shorter) window kept here.
    const double cycles = nu * length_ / nfft_;
    const double points = double(window_.size());
    const Cd step = std::polar(1.0, -2.0 * std::numbers::pi * cycles / points);
    Cd phase(1.0, 0.0);
    Cd sum(0.0, 0.0);
    for (std::size_t n = 0; n < window_.size(); ++n) {
      sum += window_[n] * phase;
      phase *= step;
    }
    return sum;
  }

  double length_;
  double nfft_;
  std::vector<double> coefficients_;
  std::vector<double> window_;
  double zero_ = 1.0;
};

// The offset from bin k, in bins of nfft, whose kernel best explains the bins around the
// peak, compared as amplitude ratios to the peak bin (all about [0, 1], none infinite).
// Without padding the tone lies within half a bin of its largest bin; zero padding by a
// factor z spreads the kernel over z times more bins, and a flat-topped window may then
// put its largest bin up to about z/2 bins from the tone, so both the neighbours looked
// at and the range searched grow with z.
double fitOffset(const Kernel& kernel, const std::vector<double>& v, std::size_t k, bool evenNyquist, double z) {
  const std::size_t bins = v.size();
  const auto h = static_cast<std::ptrdiff_t>(std::max(1.0, std::round(z)));
  struct Neighbour {
    double distance;
    double ratio;
  };
  std::vector<Neighbour> neighbours;
  for (std::ptrdiff_t j : {-2 * h, -h, h, 2 * h}) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k) + j;
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(bins)) continue;
    const auto index = static_cast<std::size_t>(at);
    // DC and an even length's Nyquist were not doubled with the other bins.
    const bool single = index == 0 || (evenNyquist && index + 1 == bins);
    const double value = single ? 2.0 * v[index] : v[index];
    neighbours.push_back({double(j), std::sqrt(value / v[k])});
  }
  const auto misfit = [&](double d) {
    const double at = kernel(d);
    double sum = 0.0;
    for (const Neighbour& n : neighbours) {
      const double e = std::sqrt(kernel(n.distance - d) / at) - n.ratio;
      sum += e * e;
    }
    return sum;
  };
  // A coarse look over the whole range, then golden sections around the best.
  const double range = std::max(0.5, 0.6 * z);
  const double step = 0.02;
  double best = 0.0;
  double bestMisfit = misfit(0.0);
  for (double d = -range; d <= range; d += step) {
    const double m = misfit(d);
    if (m < bestMisfit) {
      bestMisfit = m;
      best = d;
    }
  }
  double low = std::max(-range, best - step);
  double high = std::min(range, best + step);
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = high - ratio * (high - low);
  double b = low + ratio * (high - low);
  double ma = misfit(a);
  double mb = misfit(b);
  for (int i = 0; i < 40; ++i) {
    if (ma < mb) {
      high = b;
      b = a;
      mb = ma;
      a = high - ratio * (high - low);
      ma = misfit(a);
    } else {
      low = a;
      a = b;
      ma = mb;
      b = low + ratio * (high - low);
      mb = misfit(b);
    }
  }
  return (low + high) / 2.0;
}

}  // namespace

double windowKernel(const SpectralResult& result, double nu) { return Kernel(result)(nu); }

std::vector<Peak> findPeaks(const SpectralResult& result, std::size_t count) {
  const std::vector<double>& v = result.values;
  const std::size_t bins = v.size();
  std::vector<std::size_t> maxima;
  for (std::size_t k = 0; k < bins; ++k) {
    const bool aboveLeft = k == 0 || v[k] > v[k - 1];
    const bool notBelowRight = k + 1 == bins || v[k] >= v[k + 1];
    if (aboveLeft && notBelowRight) maxima.push_back(k);
  }
  const std::size_t kept = std::min(count, maxima.size());
  std::partial_sort(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(kept), maxima.end(),
                    [&](std::size_t a, std::size_t b) { return v[a] > v[b] || (v[a] == v[b] && a < b); });
  maxima.resize(kept);

  std::vector<Peak> peaks;
  if (kept == 0) return peaks;
  const Kernel kernel(result);
  for (std::size_t k : maxima) {
    Peak peak;
    peak.bin = k;
    peak.frequency = result.frequencies[k];
    peak.value = v[k];
    if (k > 0 && k + 1 < bins && v[k] > 0.0) {
      const double z = double(result.nfft) / double(std::max<std::size_t>(result.segmentLength, 1));
      const double delta = fitOffset(kernel, v, k, result.nfft % 2 == 0, z);
      peak.frequency = (double(k) + delta) * result.resolution;
      peak.value = v[k] / kernel(delta);
    }
    peaks.push_back(peak);
  }
  std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
  return peaks;
}

}  // namespace tavelo
