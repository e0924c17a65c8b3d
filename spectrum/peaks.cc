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

  // The window's complex response at nu bins of nfft over its value at 0, nu taken
  // modulo nfft into (-nfft/2, nfft/2]: the response is periodic, the shortened window's
  // evaluation is not.
  Cd normalised(double nu) const {
    nu = std::remainder(nu, nfft_);
    return response(nu) / std::sqrt(zero_);
  }

  // Where the main lobe ends: the first minimum of K once it has fallen below half (a
  // flat top's ripple rises above K(0) first), in bins of nfft.
  double halfWidth() const {
    const double z = nfft_ / length_;
    const double step = 0.05 * z;
    double previous = 1.0;
    for (int i = 1; i < 240; ++i) {
      const double at = (*this)(i * step);
      if (at >= previous && previous < 0.5) {
        // The minimum lies within a step of the one before: golden sections.
        const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
        double a = (i - 2) * step;
        double b = i * step;
        for (int round = 0; round < 40; ++round) {
          const double c = b - ratio * (b - a);
          const double d = a + ratio * (b - a);
          if ((*this)(c) < (*this)(d)) {
            b = d;
          } else {
            a = c;
          }
        }
        return (a + b) / 2.0;
      }
      previous = at;
    }
    return 12.0 * z;
  }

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

// A real tone at nu bins with phase phi leaves X_j = (A/2) (e^(i phi) R(j - nu) +
// e^(-i phi) R(j + nu)), R the window's response: near 0 Hz and Nyquist the second term,
// the negative frequency's image, is no longer negligible. The one-sided value of bin j
// is then H * model(j), H the tone's height on a bin, model(j) = f_j / 2 |e^(i phi)
// R(j - nu) + e^(-i phi) R(j + nu)|^2 / |R(0)|^2 with f_j the bin's doubling (1 for DC and
// an even length's Nyquist, else 2). The fit finds nu and phi whose model best explains
// the bins around the maximum as amplitudes, H in closed form for each: a coarse look
// over the range the tone can lie in and every phase, then a simplex search.
struct EdgeFit {
  double nu = 0.0;
  double height = 0.0;
};

EdgeFit fitWithImage(const Kernel& kernel, const std::vector<double>& v, std::size_t k, bool evenNyquist, double z,
                     double low, double high) {
  const std::size_t bins = v.size();
  const auto h = static_cast<std::ptrdiff_t>(std::max(1.0, std::round(z)));
  struct Bin {
    double at;
    double factor;
    double amplitude;  // sqrt(value)
  };
  std::vector<Bin> used;
  for (std::ptrdiff_t j = -2 * h; j <= 2 * h; j += h) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k) + j;
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(bins)) continue;
    const auto index = static_cast<std::size_t>(at);
    const bool single = index == 0 || (evenNyquist && index + 1 == bins);
    used.push_back({double(index), single ? 1.0 : 2.0, std::sqrt(v[index])});
  }
  // The misfit of (nu, phi) and the height that goes with it.
  const auto evaluate = [&](double nu, double phi, double* height) {
    const Cd turn = std::polar(1.0, phi);
    double cross = 0.0;
    double norm = 0.0;
    double model[5];
    for (std::size_t i = 0; i < used.size(); ++i) {
      const Cd x = turn * kernel.normalised(used[i].at - nu) + std::conj(turn) * kernel.normalised(used[i].at + nu);
      model[i] = std::sqrt(used[i].factor / 2.0 * std::norm(x));
      cross += model[i] * used[i].amplitude;
      norm += model[i] * model[i];
    }
    const double scale = norm > 0.0 ? cross / norm : 0.0;
    double misfit = 0.0;
    for (std::size_t i = 0; i < used.size(); ++i) {
      const double e = scale * model[i] - used[i].amplitude;
      misfit += e * e;
    }
    if (height) *height = scale * scale;
    return misfit;
  };
  constexpr int kPhases = 12;
  const double phaseStep = std::numbers::pi / kPhases;
  const double step = 0.05 * std::max(1.0, z / 2.0);
  double bestNu = double(k);
  double bestPhi = 0.0;
  double best = evaluate(bestNu, bestPhi, nullptr);
  for (double nu = low; nu <= high + 1e-12; nu += step) {
    for (int p = 0; p < kPhases; ++p) {
      const double m = evaluate(nu, p * phaseStep, nullptr);
      if (m < best) {
        best = m;
        bestNu = nu;
        bestPhi = p * phaseStep;
      }
    }
  }
  // Nelder and Mead's simplex from the best of the grid: nu and phi are coupled along a
  // narrow valley that steps along one at a time would crawl.
  struct Point {
    double nu;
    double phi;
    double misfit;
  };
  const auto at = [&](double nu, double phi) {
    nu = std::clamp(nu, low, high);
    return Point{nu, phi, evaluate(nu, phi, nullptr)};
  };
  Point simplex[3] = {at(bestNu, bestPhi), at(bestNu + step, bestPhi), at(bestNu, bestPhi + phaseStep)};
  for (int iteration = 0; iteration < 300; ++iteration) {
    std::sort(simplex, simplex + 3, [](const Point& a, const Point& b) { return a.misfit < b.misfit; });
    const double cNu = (simplex[0].nu + simplex[1].nu) / 2.0;
    const double cPhi = (simplex[0].phi + simplex[1].phi) / 2.0;
    const Point& worst = simplex[2];
    const Point reflected = at(2.0 * cNu - worst.nu, 2.0 * cPhi - worst.phi);
    if (reflected.misfit < simplex[0].misfit) {
      const Point expanded = at(3.0 * cNu - 2.0 * worst.nu, 3.0 * cPhi - 2.0 * worst.phi);
      simplex[2] = expanded.misfit < reflected.misfit ? expanded : reflected;
    } else if (reflected.misfit < simplex[1].misfit) {
      simplex[2] = reflected;
    } else {
      const Point contracted = at((cNu + worst.nu) / 2.0, (cPhi + worst.phi) / 2.0);
      if (contracted.misfit < worst.misfit) {
        simplex[2] = contracted;
      } else {
        for (int i = 1; i < 3; ++i) {
          simplex[i] = at((simplex[0].nu + simplex[i].nu) / 2.0, (simplex[0].phi + simplex[i].phi) / 2.0);
        }
      }
    }
  }
  std::sort(simplex, simplex + 3, [](const Point& a, const Point& b) { return a.misfit < b.misfit; });
  bestNu = simplex[0].nu;
  bestPhi = simplex[0].phi;
  EdgeFit fit;
  fit.nu = bestNu;
  evaluate(bestNu, bestPhi, &fit.height);
  return fit;
}

}  // namespace

double windowKernel(const SpectralResult& result, double nu) { return Kernel(result)(nu); }

std::vector<Peak> findPeaks(const SpectralResult& result, std::size_t count) {
  const std::vector<double>& v = result.values;
  const std::size_t bins = v.size();
  if (count == 0 || bins == 0) return {};
  const double largest = *std::max_element(v.begin(), v.end());
  // Below this a maximum is the transform's rounding (240 dB down), not a peak.
  const double floor = std::isfinite(largest) ? largest * 1e-24 : 0.0;
  std::vector<std::size_t> maxima;
  for (std::size_t k = 0; k < bins; ++k) {
    const bool aboveLeft = k == 0 || v[k] > v[k - 1];
    const bool notBelowRight = k + 1 == bins || v[k] >= v[k + 1];
    if (aboveLeft && notBelowRight && v[k] > floor) maxima.push_back(k);
  }
  if (maxima.empty()) return {};
  // Taken largest first (the lower bin first among equals) from a heap: usually only a
  // few of many maxima are looked at.
  const auto later = [&](std::size_t a, std::size_t b) { return v[a] < v[b] || (v[a] == v[b] && a > b); };
  std::make_heap(maxima.begin(), maxima.end(), later);
  auto unseen = maxima.end();

  const Kernel kernel(result);
  const double z = double(result.nfft) / double(std::max<std::size_t>(result.segmentLength, 1));
  // Maxima closer than the main lobe's half width are one peak (a flat top's ripple makes
  // two); with a detrend, the main lobe around 0 Hz holds what the detrend left of the
  // mean and the slope, and no peak.
  const double lobe = kernel.halfWidth();
  const bool detrended = result.detrend != Detrend::kNone;
  const double nyquist = double(result.nfft) / 2.0;
  const bool evenNyquist = result.nfft % 2 == 0;
  const double h = std::max(1.0, std::round(z));
  const double reach = lobe + 2.0 * h;  // the image takes part in the fit within this
  const double range = std::max(0.5, 0.6 * z);
  std::vector<std::size_t> kept;  // the maxima taken, as bins
  std::vector<Peak> peaks;
  while (peaks.size() < count && unseen != maxima.begin()) {
    std::pop_heap(maxima.begin(), unseen, later);
    --unseen;
    const std::size_t k = *unseen;
    if (detrended && double(k) <= lobe + 1e-6 * z) continue;
    const bool apart = std::all_of(kept.begin(), kept.end(),
                                   [&](std::size_t other) { return std::fabs(double(k) - double(other)) >= lobe; });
    if (!apart) continue;
    kept.push_back(k);
    Peak peak;
    peak.bin = k;
    peak.frequency = result.frequencies[k];
    peak.value = v[k];
    const double fromZero = double(k);
    const double fromNyquist = nyquist - double(k);
    if (fromZero < reach || fromNyquist < reach) {
      // The range searched reaches the edge itself: the tone may be that edge's own
      // component.
      const double low = fromZero < reach ? 0.0 : double(k) - range;
      const double high = fromNyquist < reach ? nyquist : double(k) + range;
      const EdgeFit fit = fitWithImage(kernel, v, k, evenNyquist, z, low, high);
      // Within a quarter of the segment's bin of 0 Hz or an even length's Nyquist the
      // tone is that frequency's own component, whose height is its bin's.
      if (fit.nu < 0.25 * z) {
        if (detrended) continue;
        peak.bin = 0;
        peak.frequency = 0.0;
        peak.value = v[0];
      } else if (evenNyquist && nyquist - fit.nu < 0.25 * z) {
        peak.bin = bins - 1;
        peak.frequency = result.frequencies[bins - 1];
        peak.value = v[bins - 1];
      } else {
        peak.frequency = fit.nu * result.resolution;
        peak.value = fit.height;
      }
    } else if (v[k] > 0.0) {
      const double delta = fitOffset(kernel, v, k, evenNyquist, z);
      peak.frequency = (double(k) + delta) * result.resolution;
      peak.value = v[k] / kernel(delta);
    }
    // Two maxima placed within the main lobe of each other (an edge's own component
    // seen from both sides, a side lobe the fit pulls in) are one peak.
    const double apartHz = lobe * result.resolution;
    const bool repeated = std::any_of(peaks.begin(), peaks.end(),
                                      [&](const Peak& p) { return std::fabs(p.frequency - peak.frequency) < apartHz; });
    if (!repeated) peaks.push_back(peak);
  }
  std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
  return peaks;
}

}  // namespace tavelo
