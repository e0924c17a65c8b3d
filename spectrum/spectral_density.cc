#include "spectrum/spectral_density.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "spectrum/accurate_sum.h"
#include "spectrum/pairwise_sum.h"
#include "spectrum/fft_any.h"
#include "spectrum/for_chunks.h"
#include "spectrum/parallel_tasks.h"
#include "base/parallel_for.h"
#include "base/prefault.h"

namespace tavelo {
namespace {

struct Workspace {
  std::vector<double> samples;
  std::vector<ComplexDouble> spectrum;
  std::vector<ComplexDouble> scratch;
};

// Magnitudes beyond 2^+-kScaledFrom are brought near 1 before the squares: below it no
// square, sum or transform of any length a plan can have leaves the double range.
constexpr int kScaledFrom = 400;

// Copies from[begin..end) to to[begin..end); returns the largest magnitude among them.
double copyMeasuring(const double* from, double* to, std::size_t begin, std::size_t end) {
  double largest = 0.0;
  for (std::size_t i = begin; i < end; ++i) {
    const double value = from[i];
    to[i] = value;
    const double magnitude = std::fabs(value);
    largest = magnitude > largest ? magnitude : largest;
  }
  return largest;
}

// Copies from[0..count) to to[0..count); returns the power of two that brings them near 1
// when their largest magnitude lies beyond 2^+-kScaledFrom, else 0. A record holding an
// infinity or only NaNs and zeros keeps its own values.
int copyWithScaleShift(const double* from, double* to, std::size_t count) {
  double largest = 0.0;
  if (count <= kChunkLength) {
    largest = copyMeasuring(from, to, 0, count);
  } else {
    // Each chunk's on the workers, as the other passes over a long record.
    std::vector<double> largestOf((count + kChunkLength - 1) / kChunkLength, 0.0);
    forChunks(count, [&](std::size_t begin, std::size_t end) {
      largestOf[begin / kChunkLength] = copyMeasuring(from, to, begin, end);
    });
    for (double value : largestOf) largest = std::max(largest, value);
  }
  if (largest == 0.0 || !std::isfinite(largest)) return 0;
  const int exponent = std::ilogb(largest);
  return exponent > kScaledFrom || exponent < -kScaledFrom ? exponent : 0;
}

// Everything one segment length needs: the window, its sums, the transform's plan.
class SegmentEngine {
 public:
  SegmentEngine(std::size_t length, std::size_t nfft, const SpectralOptions& options)
      : length_(length),
        nfft_(nfft),
        bins_(nfft / 2 + 1),
        detrend_(options.detrend),
        window_(makeWindow(options.window, length)),
        plan_(nfft) {
    AccurateSum sum;
    AccurateSum squares;
    for (double w : window_) {
      sum.add(w);
      squares.add(w * w);
    }
    windowSum_ = sum.value();
    windowSquares_ = squares.value();
    scale_ = options.scaling == Scaling::kDensity ? 1.0 / (options.samplingFrequency * windowSquares_)
                                                  : 1.0 / (windowSum_ * windowSum_);
  }

  std::size_t bins() const { return bins_; }
  double windowSum() const { return windowSum_; }
  double windowSquares() const { return windowSquares_; }

  // The scaled one-sided spectrum of samples[0..length) into spectrum[0..bins); returns
  // the segment's normalised mean square sum((w y)^2) / sum(w^2).
  double run(const double* samples, double* spectrum, Workspace& work) const {
    resizeZeroed(work.samples, nfft_);
    resizeZeroed(work.spectrum, bins_);
    resizeZeroed(work.scratch, plan_.scratchSize());
    double* y = work.samples.data();
    // Detrend and window are linear and a power of two scales exactly: the scaled
    // segment's powers, scaled back by the square, are the segment's own.
    const int shift = copyWithScaleShift(samples, y, length_);
    if (shift != 0) {
      for (std::size_t i = 0; i < length_; ++i) y[i] = std::ldexp(y[i], -shift);
    }
    detrend(y, length_, detrend_);
    forChunks(length_, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) y[i] *= window_[i];
    });
    std::fill(y + length_, y + nfft_, 0.0);
    const double energy = pairwiseSum(0, length_, [y](std::size_t i) { return y[i] * y[i]; });
    plan_.forward(y, work.spectrum.data(), work.scratch.data());
    const ComplexDouble* x = work.spectrum.data();
    // Every bin but DC and an even length's Nyquist stands for itself and its twin.
    const std::size_t single = nfft_ % 2 == 0 ? bins_ - 1 : bins_;
    forChunks(bins_, [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        const double power = (x[k].real() * x[k].real() + x[k].imag() * x[k].imag()) * scale_;
        spectrum[k] = k == 0 || k >= single ? power : power * 2.0;
      }
      if (shift != 0) {
        for (std::size_t k = begin; k < end; ++k) spectrum[k] = std::ldexp(spectrum[k], 2 * shift);
      }
    });
    const double meanSquare = energy / windowSquares_;
    return shift != 0 ? std::ldexp(meanSquare, 2 * shift) : meanSquare;
  }

 private:
  std::size_t length_;
  std::size_t nfft_;
  std::size_t bins_;
  Detrend detrend_;
  std::vector<double> window_;
  RealFftPlan plan_;
  double windowSum_ = 0.0;
  double windowSquares_ = 0.0;
  double scale_ = 0.0;
};

Workspace& threadWorkspace() {
  thread_local Workspace work;
  return work;
}

std::optional<std::string> checkFrequency(double fs) {
  if (!(fs > 0.0) || !std::isfinite(fs)) return "the sampling frequency must be a positive number";
  return std::nullopt;
}

// Everything of the result but the values.
SpectralResult describe(const SpectralOptions& options, const SegmentEngine& engine, std::size_t length,
                        std::size_t nfft) {
  SpectralResult result;
  result.samplingFrequency = options.samplingFrequency;
  result.window = options.window;
  result.detrend = options.detrend;
  result.scaling = options.scaling;
  result.average = options.average;
  result.segmentLength = length;
  result.nfft = nfft;
  result.resolution = options.samplingFrequency / double(nfft);
  result.noiseBandwidth =
      options.samplingFrequency * engine.windowSquares() / (engine.windowSum() * engine.windowSum());
  const double spacing = 1.0 / options.samplingFrequency;
  const double step = 1.0 / (double(nfft) * spacing);
  resizeZeroed(result.frequencies, engine.bins());
  for (std::size_t k = 0; k < engine.bins(); ++k) result.frequencies[k] = double(k) * step;
  return result;
}

// The sum of values whose largest lies beyond 2^kScaledFrom is taken scaled, so that it
// leaves the double range only when the integral itself does.
void finishParseval(SpectralResult& result, double meanSquare) {
  const std::vector<double>& values = result.values;
  double largest = 0.0;
  for (double value : values) largest = value > largest ? value : largest;
  const int shift = std::isfinite(largest) && largest > std::ldexp(1.0, kScaledFrom) ? std::ilogb(largest) : 0;
  double integral = 0.0;
  if (shift > 0) {
    integral = pairwiseSum(0, values.size(), [&](std::size_t k) { return std::ldexp(values[k], -shift); });
  } else {
    integral = pairwiseSum(values.data(), values.size());
  }
  integral *= result.resolution;
  if (result.scaling == Scaling::kSpectrum) integral /= result.noiseBandwidth;
  result.parsevalIntegral = shift > 0 ? std::ldexp(integral, shift) : integral;
  result.parsevalMeanSquare = meanSquare;
}

SpectralOutcome refusal(std::string error) { return {std::nullopt, std::move(error), false}; }
SpectralOutcome noMemory() { return {std::nullopt, "there is not enough memory for the estimate", true}; }

// The median's bias relative to the mean for n exponentially distributed values.
double medianBias(std::size_t n) {
  double bias = 1.0;
  for (std::size_t i = 1; i <= (n - 1) / 2; ++i) bias += 1.0 / (2.0 * double(i) + 1.0) - 1.0 / (2.0 * double(i));
  return bias;
}

}  // namespace

std::optional<Scaling> parseScaling(std::string_view text) {
  if (text == "density") return Scaling::kDensity;
  if (text == "spectrum") return Scaling::kSpectrum;
  return std::nullopt;
}

const char* scalingName(Scaling scaling) { return scaling == Scaling::kDensity ? "density" : "spectrum"; }

std::optional<Average> parseAverage(std::string_view text) {
  if (text == "mean") return Average::kMean;
  if (text == "median") return Average::kMedian;
  return std::nullopt;
}

const char* averageName(Average average) { return average == Average::kMean ? "mean" : "median"; }

SpectralOptions periodogramDefaults() { return SpectralOptions{}; }

SpectralOptions welchDefaults(std::size_t segment) {
  SpectralOptions options;
  options.window = WindowSpec{WindowKind::kHann, 0.0};
  options.segment = segment;
  return options;
}

SpectralOutcome periodogram(const double* values, std::size_t count, const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return refusal(*error);
  if (count == 0) return refusal("there are no samples");
  std::size_t length = count;
  std::size_t nfft = count;
  if (options.nfft != 0) {
    nfft = options.nfft;
    length = std::min(count, options.nfft);
  }
  try {
    const SegmentEngine engine(length, nfft, options);
    SpectralResult result = describe(options, engine, length, nfft);
    result.welch = false;
    result.average = Average::kMean;
    result.segments = 1;
    result.samplesUsed = length;
    resizeZeroed(result.values, engine.bins());
    const double meanSquare = engine.run(values, result.values.data(), threadWorkspace());
    finishParseval(result, meanSquare);
    return {std::move(result), {}, false};
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

struct WelchStream::State {
  SpectralOptions options;
  std::size_t segment;
  std::size_t overlap;
  std::size_t step;
  std::size_t batch;
  std::unique_ptr<SegmentEngine> engine;  // made when the first segment is complete
  std::vector<double> pending;            // from the start of the next segment on
  std::vector<double> batchSpectra;
  std::vector<double> batchMeanSquares;
  std::size_t total = 0;
  std::size_t segments = 0;
  // The mean's sums: every term is a power, none negative, so a plain running sum loses
  // at most segments * 2^-53 of its value.
  std::vector<double> sums;
  // The sums are of the powers times 2^-sumShift: 0 unless the powers come near the top
  // of the double range, where their sum would leave it while their mean does not.
  int sumShift = 0;
  double sumBound = 0.0;          // at least the largest sum, over 2^(512 + sumShift)
  double sumPerMeanSquare = 0.0;  // a segment's values sum to at most its mean square times this
  // The median's store: each batch's spectra, kept as they are.
  std::vector<std::vector<double>> everyBatch;
  AccurateSum meanSquares;
  // The same over 2^512: the sum when the plain one leaves the range.
  AccurateSum scaledMeanSquares;
  std::optional<SpectralOutcome> failure;  // what ended the estimate early

  explicit State(const SpectralOptions& o)
      : options(o),
        segment(o.segment),
        overlap(o.overlap.value_or(o.segment / 2)),
        step(segment - overlap),
        // Enough segments per batch to keep the threads busy, not so many that the
        // pending samples grow beyond a few hundred thousand.
        batch(std::clamp<std::size_t>((std::size_t{1} << 18) / std::max<std::size_t>(segment, 1), 1, 64)) {}

  std::size_t nfftFor(std::size_t length) const { return options.nfft != 0 ? options.nfft : length; }

  void fail(SpectralOutcome outcome) {
    failure = std::move(outcome);
    // What was held for the estimate is given back at once.
    pending = {};
    batchSpectra = {};
    sums = {};
    everyBatch = {};
    engine.reset();
  }

  // The engine of the segment in effect; false when the options cannot run on it.
  bool makeEngine() {
    const std::size_t nfft = nfftFor(segment);
    if (nfft < segment) {
      fail(refusal(segment == options.segment ? "nfft must be at least the segment length"
                                              : "nfft must be at least the record's length"));
      return false;
    }
    engine = std::make_unique<SegmentEngine>(segment, nfft, options);
    // The values' sum is meanSquare / resolution for a density and meanSquare times the
    // noise bandwidth over the resolution for a spectrum; twice that for the rounding.
    const double perResolution = double(nfft) / options.samplingFrequency;
    const double bandwidth =
        options.samplingFrequency * engine->windowSquares() / (engine->windowSum() * engine->windowSum());
    sumPerMeanSquare = 2.0 * perResolution * (options.scaling == Scaling::kSpectrum ? bandwidth : 1.0);
    return true;
  }

  void transform(const double* first, std::size_t count) {
    const std::size_t bins = engine->bins();
    if (options.average == Average::kMedian && (segments + count) * bins > options.medianValueLimit) {
      fail(refusal(kMedianTooLarge));
      return;
    }
    batchSpectra.resize(count * bins);
    batchMeanSquares.resize(count);
    parallelTasks(count, [&](std::size_t i) {
      batchMeanSquares[i] = engine->run(first + i * step, batchSpectra.data() + i * bins, threadWorkspace());
    });
    // Summed in the order of the segments, so the threads do not change the result.
    if (options.average == Average::kMean) {
      if (sums.empty()) sums.assign(bins, 0.0);
      // Every value of a segment is at most its mean square times sumPerMeanSquare (the
      // values are powers, none negative, and their sum is that product): a bound at no
      // cost beyond the mean squares already at hand.
      double largest = 0.0;
      for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, batchMeanSquares[i]);
      sumBound += double(count) * std::ldexp(largest, -sumShift - 512) * sumPerMeanSquare;
      while (sumBound > std::ldexp(1.0, 1000 - 512) && std::isfinite(sumBound)) {
        // Scaled sums stay exact to their rounding: only bins below 2^-958 of the
        // largest lose digits, far below what the sum can resolve.
        constexpr int kStep = 64;
        for (double& sum : sums) sum = std::ldexp(sum, -kStep);
        sumShift += kStep;
        sumBound = std::ldexp(sumBound, -kStep);
      }
      for (std::size_t i = 0; i < count; ++i) {
        const double* spectrum = batchSpectra.data() + i * bins;
        if (sumShift == 0) {
          for (std::size_t k = 0; k < bins; ++k) sums[k] += spectrum[k];
        } else {
          for (std::size_t k = 0; k < bins; ++k) sums[k] += std::ldexp(spectrum[k], -sumShift);
        }
      }
    } else {
      everyBatch.push_back(batchSpectra);
    }
    for (std::size_t i = 0; i < count; ++i) {
      meanSquares.add(batchMeanSquares[i]);
      scaledMeanSquares.add(std::ldexp(batchMeanSquares[i], -512));
    }
    segments += count;
  }

  void push(const double* values, std::size_t count) {
    total += count;
    const std::size_t full = (batch - 1) * step + segment;
    while (count > 0) {
      const std::size_t take = std::min(count, full - pending.size());
      pending.insert(pending.end(), values, values + take);
      values += take;
      count -= take;
      if (pending.size() == full) {
        if (!engine && !makeEngine()) return;
        transform(pending.data(), batch);
        if (failure) return;
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(batch * step));
      }
    }
  }

  SpectralOutcome finish();
};

std::optional<std::string> WelchStream::check(const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return error;
  if (options.segment == 0) return "the segment length must be at least 1";
  if (options.overlap && *options.overlap >= options.segment) {
    return "the overlap must be below the segment length";
  }
  return std::nullopt;
}

WelchStream::WelchStream(const SpectralOptions& options) : state_(std::make_unique<State>(options)) {}

WelchStream::~WelchStream() = default;

void WelchStream::push(const double* values, std::size_t count) {
  State& s = *state_;
  if (s.failure) return;
  try {
    s.push(values, count);
  } catch (const std::bad_alloc&) {
    s.fail(noMemory());
  }
}

SpectralOutcome WelchStream::finish() {
  State& s = *state_;
  if (s.failure) return *s.failure;
  try {
    return s.finish();
  } catch (const std::bad_alloc&) {
    s.fail(noMemory());
    return *s.failure;
  }
}

SpectralOutcome WelchStream::State::finish() {
  if (total == 0) return refusal("there are no samples");
  if (total < segment) {
    // The whole record is the one segment, with the defaults that follow from its length.
    segment = total;
    overlap = options.overlap.value_or(segment / 2);
    if (overlap >= segment) return refusal("the overlap must be below the record's length");
    step = segment - overlap;
  }
  if (!engine && !makeEngine()) return *failure;
  if (pending.size() >= segment) transform(pending.data(), (pending.size() - segment) / step + 1);
  if (failure) return *failure;
  pending = {};

  const std::size_t nfft = nfftFor(segment);
  SpectralResult result = describe(options, *engine, segment, nfft);
  result.welch = true;
  result.overlap = overlap;
  result.segments = segments;
  result.samplesUsed = (segments - 1) * step + segment;
  const std::size_t bins = engine->bins();
  result.values.resize(bins);
  if (options.average == Average::kMean) {
    for (std::size_t k = 0; k < bins; ++k) result.values[k] = std::ldexp(sums[k] / double(segments), sumShift);
  } else {
    const double bias = medianBias(segments);
    const std::size_t n = segments;
    // A few neighbouring bins at a time, so that each segment's values are read a cache
    // line at a time rather than one bin per line.
    constexpr std::size_t kBinsAtOnce = 16;
    const std::size_t groups = (bins + kBinsAtOnce - 1) / kBinsAtOnce;
    parallelTasks(groups, [&](std::size_t group) {
      const std::size_t first = group * kBinsAtOnce;
      const std::size_t width = std::min(kBinsAtOnce, bins - first);
      std::vector<double> columns(width * n);
      std::size_t i = 0;
      for (const std::vector<double>& spectra : everyBatch) {
        for (std::size_t at = 0; at < spectra.size(); at += bins, ++i) {
          for (std::size_t b = 0; b < width; ++b) columns[b * n + i] = spectra[at + first + b];
        }
      }
      for (std::size_t b = 0; b < width; ++b) {
        const auto begin = columns.begin() + static_cast<std::ptrdiff_t>(b * n);
        const auto end = begin + static_cast<std::ptrdiff_t>(n);
        const auto middle = begin + static_cast<std::ptrdiff_t>(n / 2);
        std::nth_element(begin, middle, end);
        double median = *middle;
        if (n % 2 == 0) median = (*std::max_element(begin, middle) + median) / 2.0;
        result.values[first + b] = median / bias;
      }
    });
  }
  const double meanSquare = meanSquares.value() / double(segments);
  finishParseval(
      result, std::isfinite(meanSquare) ? meanSquare : std::ldexp(scaledMeanSquares.value() / double(segments), 512));
  return {std::move(result), {}, false};
}

SpectralOutcome welch(const double* values, std::size_t count, const SpectralOptions& options) {
  if (const auto error = WelchStream::check(options)) return refusal(*error);
  try {
    WelchStream stream(options);
    stream.push(values, count);
    return stream.finish();
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

}  // namespace tavelo
