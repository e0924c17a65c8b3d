#include "spectrum/spectral_density.h"

#include <algorithm>
#include <cmath>

#include "spectrum/accurate_sum.h"
#include "spectrum/pairwise_sum.h"
#include "spectrum/fft_any.h"
#include "spectrum/for_chunks.h"
#include "base/parallel_for.h"
#include "base/prefault.h"

namespace tavelo {
namespace {

struct Workspace {
  std::vector<double> samples;
  std::vector<ComplexDouble> spectrum;
  std::vector<ComplexDouble> scratch;
};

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
    std::copy(samples, samples + length_, y);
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
    });
    return energy / windowSquares_;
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

void finishParseval(SpectralResult& result, double meanSquare) {
  double integral = pairwiseSum(result.values.data(), result.values.size()) * result.resolution;
  if (result.scaling == Scaling::kSpectrum) integral /= result.noiseBandwidth;
  result.parsevalIntegral = integral;
  result.parsevalMeanSquare = meanSquare;
}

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
  if (const auto error = checkFrequency(options.samplingFrequency)) return {std::nullopt, *error};
  if (count == 0) return {std::nullopt, "there are no samples"};
  std::size_t length = count;
  std::size_t nfft = count;
  if (options.nfft != 0) {
    nfft = options.nfft;
    length = std::min(count, options.nfft);
  }
  const SegmentEngine engine(length, nfft, options);
  SpectralResult result = describe(options, engine, length, nfft);
  result.welch = false;
  result.average = Average::kMean;
  result.segments = 1;
  result.samplesUsed = length;
  resizeZeroed(result.values, engine.bins());
  const double meanSquare = engine.run(values, result.values.data(), threadWorkspace());
  finishParseval(result, meanSquare);
  return {std::move(result), {}};
}

struct WelchStream::State {
  SpectralOptions options;
  std::size_t segment;
  std::size_t overlap;
  std::size_t step;
  std::size_t batch;
  std::unique_ptr<SegmentEngine> engine;
  std::vector<double> pending;  // from the start of the next segment on
  std::vector<double> batchSpectra;
  std::vector<double> batchMeanSquares;
  std::size_t total = 0;
  std::size_t segments = 0;
  // The mean's sums: every term is a power, none negative, so a plain running sum loses
  // at most segments * 2^-53 of its value.
  std::vector<double> sums;
  std::vector<std::vector<double>> everyBatch;  // median: each batch's spectra, kept as they are
  AccurateSum meanSquares;

  explicit State(const SpectralOptions& o)
      : options(o),
        segment(o.segment),
        overlap(o.overlap.value_or(o.segment / 2)),
        step(segment - overlap),
        // Enough segments per batch to keep the threads busy, not so many that the
        // pending samples grow beyond a few hundred thousand.
        batch(std::clamp<std::size_t>((std::size_t{1} << 18) / std::max<std::size_t>(segment, 1), 1, 64)) {}

  std::size_t nfftFor(std::size_t length) const { return options.nfft != 0 ? options.nfft : length; }

  void transform(const double* first, std::size_t count) {
    const std::size_t bins = engine->bins();
    batchSpectra.resize(count * bins);
    batchMeanSquares.resize(count);
    parallelFor(static_cast<int>(count), [&](int index) {
      const auto i = static_cast<std::size_t>(index);
      batchMeanSquares[i] = engine->run(first + i * step, batchSpectra.data() + i * bins, threadWorkspace());
    });
    // Summed in the order of the segments, so the threads do not change the result.
    if (options.average == Average::kMean) {
      if (sums.empty()) sums.assign(bins, 0.0);
      for (std::size_t i = 0; i < count; ++i) {
        const double* spectrum = batchSpectra.data() + i * bins;
        for (std::size_t k = 0; k < bins; ++k) sums[k] += spectrum[k];
      }
    } else {
      everyBatch.push_back(batchSpectra);
    }
    for (std::size_t i = 0; i < count; ++i) meanSquares.add(batchMeanSquares[i]);
    segments += count;
  }
};

std::optional<std::string> WelchStream::check(const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return error;
  if (options.segment == 0) return "the segment length must be at least 1";
  if (options.overlap && *options.overlap >= options.segment) {
    return "the overlap must be below the segment length";
  }
  if (options.nfft != 0 && options.nfft < options.segment) return "nfft must be at least the segment length";
  return std::nullopt;
}

WelchStream::WelchStream(const SpectralOptions& options) : state_(std::make_unique<State>(options)) {
  State& s = *state_;
  s.engine = std::make_unique<SegmentEngine>(s.segment, s.nfftFor(s.segment), options);
  s.pending.reserve((s.batch - 1) * s.step + s.segment);
}

WelchStream::~WelchStream() = default;

void WelchStream::push(const double* values, std::size_t count) {
  State& s = *state_;
  s.total += count;
  const std::size_t full = (s.batch - 1) * s.step + s.segment;
  while (count > 0) {
    const std::size_t take = std::min(count, full - s.pending.size());
    s.pending.insert(s.pending.end(), values, values + take);
    values += take;
    count -= take;
    if (s.pending.size() == full) {
      s.transform(s.pending.data(), s.batch);
      s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(s.batch * s.step));
    }
  }
}

SpectralOutcome WelchStream::finish() {
  State& s = *state_;
  if (s.total == 0) return {std::nullopt, "there are no samples"};
  if (s.total < s.segment) {
    // The whole record is the one segment, with the defaults that follow from its length.
    s.segment = s.total;
    s.overlap = s.options.overlap.value_or(s.segment / 2);
    if (s.overlap >= s.segment) return {std::nullopt, "the overlap must be below the record's length"};
    s.step = s.segment - s.overlap;
    s.engine = std::make_unique<SegmentEngine>(s.segment, s.nfftFor(s.segment), s.options);
  }
  if (s.pending.size() >= s.segment) s.transform(s.pending.data(), (s.pending.size() - s.segment) / s.step + 1);
  s.pending.clear();

  const std::size_t nfft = s.nfftFor(s.segment);
  SpectralResult result = describe(s.options, *s.engine, s.segment, nfft);
  result.welch = true;
  result.overlap = s.overlap;
  result.segments = s.segments;
  result.samplesUsed = (s.segments - 1) * s.step + s.segment;
  const std::size_t bins = s.engine->bins();
  result.values.resize(bins);
  if (s.options.average == Average::kMean) {
    for (std::size_t k = 0; k < bins; ++k) result.values[k] = s.sums[k] / double(s.segments);
  } else {
    const double bias = medianBias(s.segments);
    const std::size_t n = s.segments;
    // A few neighbouring bins at a time, so that each segment's values are read a cache
    // line at a time rather than one bin per line.
    constexpr std::size_t kBinsAtOnce = 16;
    const int groups = static_cast<int>((bins + kBinsAtOnce - 1) / kBinsAtOnce);
    parallelFor(groups, [&](int group) {
      const std::size_t first = static_cast<std::size_t>(group) * kBinsAtOnce;
      const std::size_t width = std::min(kBinsAtOnce, bins - first);
      std::vector<double> columns(width * n);
      std::size_t i = 0;
      for (const std::vector<double>& batch : s.everyBatch) {
        for (std::size_t at = 0; at < batch.size(); at += bins, ++i) {
          for (std::size_t b = 0; b < width; ++b) columns[b * n + i] = batch[at + first + b];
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
  finishParseval(result, s.meanSquares.value() / double(s.segments));
  return {std::move(result), {}};
}

SpectralOutcome welch(const double* values, std::size_t count, const SpectralOptions& options) {
  if (const auto error = WelchStream::check(options)) return {std::nullopt, *error};
  WelchStream stream(options);
  stream.push(values, count);
  return stream.finish();
}

}  // namespace tavelo
