#include "spectrum/segment_engine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/prefault.h"
#include "spectrum/accurate_sum.h"
#include "spectrum/for_chunks.h"
#include "spectrum/pairwise_sum_threads.h"
#include "spectrum/parallel_tasks.h"

namespace tavelo {
namespace {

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

}  // namespace

SegmentWorkspace& threadWorkspace() {
  thread_local SegmentWorkspace work;
  return work;
}

SegmentEngine::SegmentEngine(std::size_t length, std::size_t nfft, const SpectralOptions& options)
    : length_(length),
      nfft_(nfft),
      bins_(nfft / 2 + 1),
      detrend_(options.detrend),
      window_(options.window.kind == WindowKind::kBoxcar ? std::vector<double>() : makeWindow(options.window, length)),
      plan_(nfft) {
  if (window_.empty()) {
    // The sums of `length` ones, exact.
    windowSum_ = double(length);
    windowSquares_ = double(length);
  } else {
    AccurateSum sum;
    AccurateSum squares;
    for (double w : window_) {
      sum.add(w);
      squares.add(w * w);
    }
    windowSum_ = sum.value();
    windowSquares_ = squares.value();
  }
  scale_ = options.scaling == Scaling::kDensity ? 1.0 / (options.samplingFrequency * windowSquares_)
                                                : 1.0 / (windowSum_ * windowSum_);
}

int SegmentEngine::prepare(const double* samples, double* y) const {
  // Detrend and window are linear and a power of two scales exactly: the scaled
  // segment's powers, scaled back by the square, are the segment's own.
  const int shift = copyWithScaleShift(samples, y, length_);
  if (shift != 0) {
    for (std::size_t i = 0; i < length_; ++i) y[i] = std::ldexp(y[i], -shift);
  }
  detrend(y, length_, detrend_);
  if (!window_.empty()) {
    forChunks(length_, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) y[i] *= window_[i];
    });
  }
  std::fill(y + length_, y + nfft_, 0.0);
  return shift;
}

double SegmentEngine::powers(const ComplexDouble* x, double* spectrum, int shift, double energy) const {
  // Every bin but DC and an even length's Nyquist stands for itself and its twin.
  const std::size_t single = singleFrom();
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

double SegmentEngine::run(const double* samples, double* spectrum, SegmentWorkspace& work, ComplexDouble* transform,
                          int* shiftUsed) const {
  resizeZeroed(work.samples, nfft_);
  resizeZeroed(work.spectrum, bins_);
  resizeZeroed(work.scratch, plan_.scratchSize());
  double* y = work.samples.data();
  const int shift = prepare(samples, y);
  const double energy = pairwiseSumOnThreads(0, length_, [y](std::size_t i) { return y[i] * y[i]; });
  plan_.forward(y, work.spectrum.data(), work.scratch.data());
  const ComplexDouble* x = work.spectrum.data();
  const double meanSquare = powers(x, spectrum, shift, energy);
  if (transform != nullptr) std::copy(x, x + bins_, transform);
  if (shiftUsed != nullptr) *shiftUsed = shift;
  return meanSquare;
}

double SegmentEngine::runOnce(std::vector<double>& record, std::vector<double>& spectrum) {
  double* y = record.data();
  const int shift = prepare(y, y);
  std::vector<double>().swap(window_);
  const double energy = pairwiseSumOnThreads(0, length_, [y](std::size_t i) { return y[i] * y[i]; });
  std::vector<ComplexDouble> x;
  if (nfft_ % 2 != 0) {
    // An odd length has no packed form: its transform takes scratch of its own.
    std::vector<ComplexDouble> scratch;
    resizeZeroed(x, bins_);
    resizeZeroed(scratch, plan_.scratchSize());
    plan_.forward(y, x.data(), scratch.data());
  } else {
    resizeZeroed(x, bins_);
    const std::size_t half = nfft_ / 2;
    forChunks(half, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) x[j] = ComplexDouble(y[2 * j], y[2 * j + 1]);
    });
    // The record's values are all in x: its room, n/2 complex values, is the scratch
    // when that is enough.
    std::vector<ComplexDouble> own;
    ComplexDouble* scratch = nullptr;
    if (plan_.packedScratchSize() <= half) {
      scratch = std::launder(reinterpret_cast<ComplexDouble*>(y));
    } else {
      std::vector<double>().swap(record);
      resizeZeroed(own, plan_.packedScratchSize());
      scratch = own.data();
    }
    plan_.forwardPacked(x.data(), scratch);
  }
  std::vector<double>().swap(record);
  resizeZeroed(spectrum, bins_);
  return powers(x.data(), spectrum.data(), shift, energy);
}

std::optional<std::string> checkFrequency(double fs) {
  if (!(fs > 0.0) || !std::isfinite(fs)) return "the sampling frequency must be a positive number";
  return std::nullopt;
}

SpectralResult describe(const SpectralOptions& options, const SegmentEngine& engine) {
  SpectralResult result;
  result.samplingFrequency = options.samplingFrequency;
  result.window = options.window;
  result.detrend = options.detrend;
  result.scaling = options.scaling;
  result.average = options.average;
  result.segmentLength = engine.length();
  result.nfft = engine.nfft();
  result.resolution = options.samplingFrequency / double(engine.nfft());
  result.noiseBandwidth =
      options.samplingFrequency * engine.windowSquares() / (engine.windowSum() * engine.windowSum());
  const double spacing = 1.0 / options.samplingFrequency;
  const double step = 1.0 / (double(engine.nfft()) * spacing);
  resizeZeroed(result.frequencies, engine.bins());
  forChunks(engine.bins(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) result.frequencies[k] = double(k) * step;
  });
  return result;
}

SegmentEngine periodogramEngine(std::size_t count, const SpectralOptions& options) {
  if (options.nfft == 0) return SegmentEngine(count, count, options);
  return SegmentEngine(std::min(count, options.nfft), options.nfft, options);
}

SpectralResult describePeriodogram(const SpectralOptions& options, const SegmentEngine& engine) {
  SpectralResult result = describe(options, engine);
  result.welch = false;
  result.average = Average::kMean;
  result.segments = 1;
  result.samplesUsed = engine.length();
  return result;
}

// The sum of values whose largest lies beyond 2^kScaledFrom is taken scaled, so that it
// leaves the double range only when the integral itself does.
double parsevalIntegral(const std::vector<double>& values, const SpectralResult& described) {
  double largest = 0.0;
  if (values.size() <= kChunkLength) {
    for (double value : values) largest = value > largest ? value : largest;
  } else {
    std::vector<double> largestOf((values.size() + kChunkLength - 1) / kChunkLength, 0.0);
    forChunks(values.size(), [&](std::size_t begin, std::size_t end) {
      double chunk = 0.0;
      for (std::size_t k = begin; k < end; ++k) chunk = values[k] > chunk ? values[k] : chunk;
      largestOf[begin / kChunkLength] = chunk;
    });
    for (double value : largestOf) largest = value > largest ? value : largest;
  }
  const int shift = std::isfinite(largest) && largest > std::ldexp(1.0, kScaledFrom) ? std::ilogb(largest) : 0;
  double integral = 0.0;
  if (shift > 0) {
    integral = pairwiseSumOnThreads(0, values.size(), [&](std::size_t k) { return std::ldexp(values[k], -shift); });
  } else {
    integral = pairwiseSumOnThreads(values.data(), values.size());
  }
  integral *= described.resolution;
  if (described.scaling == Scaling::kSpectrum) integral /= described.noiseBandwidth;
  return shift > 0 ? std::ldexp(integral, shift) : integral;
}

double medianBias(std::size_t n) {
  double bias = 1.0;
  for (std::size_t i = 1; i <= (n - 1) / 2; ++i) bias += 1.0 / (2.0 * double(i) + 1.0) - 1.0 / (2.0 * double(i));
  return bias;
}

void medianOfSegments(const std::vector<std::vector<double>>& everyBatch, std::size_t bins, std::size_t n, double bias,
                      double* out) {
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
      out[first + b] = median / bias;
    }
  });
}

}  // namespace tavelo
