#pragma once

// The machinery the spectral estimates share: one segment's detrend, window, transform
// and scaled powers (SegmentEngine), the description of a result, its Parseval numbers
// and the median's bias. The estimates' own headers (spectral_density.h,
// cross_spectral.h) say what they compute; this is how.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "spectrum/fft_any.h"
#include "spectrum/spectral_density.h"

namespace tavelo {

// What one thread needs to transform a segment.
struct SegmentWorkspace {
  std::vector<double> samples;
  std::vector<ComplexDouble> spectrum;
  std::vector<ComplexDouble> scratch;
};

// The calling thread's own workspace, kept for its later segments.
SegmentWorkspace& threadWorkspace();

inline constexpr const char* kNoMemoryForEstimate = "there is not enough memory for the estimate";

// Everything one segment length needs: the window, its sums, the transform's plan.
class SegmentEngine {
 public:
  SegmentEngine(std::size_t length, std::size_t nfft, const SpectralOptions& options);

  std::size_t length() const { return length_; }
  std::size_t nfft() const { return nfft_; }
  std::size_t bins() const { return bins_; }
  double windowSum() const { return windowSum_; }
  double windowSquares() const { return windowSquares_; }
  // The factor of every power: the density's 1 / (fs sum(w^2)) or the spectrum's
  // 1 / sum(w)^2.
  double scale() const { return scale_; }
  // Every bin from this one on stands for itself alone (DC does too): the Nyquist bin of
  // an even nfft, or bins() for an odd one.
  std::size_t singleFrom() const { return nfft_ % 2 == 0 ? bins_ - 1 : bins_; }

  // The scaled one-sided spectrum of samples[0..length) into spectrum[0..bins); returns
  // the segment's normalised mean square sum((w y)^2) / sum(w^2). With transform, the
  // segment's transform goes there too (bins values), as it was computed: of the samples
  // times 2^-shift, *shift the power of two that brought them near 1 (0 for most).
  double run(const double* samples, double* spectrum, SegmentWorkspace& work, ComplexDouble* transform = nullptr,
             int* shift = nullptr) const;

  // The same for one record that it may use up: `record` holds nfft() values (the
  // segment in the first length()), is detrended and windowed in its own room, then lends
  // that room to the transform as its scratch, and is left empty; `spectrum` receives
  // bins() values, the ones run() gives. The window is released once applied, so the
  // engine serves this one record. Throws std::bad_alloc.
  double runOnce(std::vector<double>& record, std::vector<double>& spectrum);

 private:
  // Detrends and windows y[0..length) and clears the rest up to nfft; returns the power
  // of two the values were scaled by (as run() says).
  int prepare(const double* samples, double* y) const;
  // The scaled powers of the transform x into spectrum; returns the mean square of
  // `energy`.
  double powers(const ComplexDouble* x, double* spectrum, int shift, double energy) const;

  std::size_t length_;
  std::size_t nfft_;
  std::size_t bins_;
  Detrend detrend_;
  std::vector<double> window_;  // empty for boxcar: every value 1, so no product
  RealFftPlan plan_;
  double windowSum_ = 0.0;
  double windowSquares_ = 0.0;
  double scale_ = 0.0;
};

std::optional<std::string> checkFrequency(double fs);

// Everything of a result but the values and the Parseval numbers.
SpectralResult describe(const SpectralOptions& options, const SegmentEngine& engine);

// The engine of a periodogram of `count` samples (at least one): the whole record in one
// segment, cut or padded to options.nfft when that is given.
SegmentEngine periodogramEngine(std::size_t count, const SpectralOptions& options);

// describe() for a periodogram made by `engine`: one segment, its mean the segment itself.
SpectralResult describePeriodogram(const SpectralOptions& options, const SegmentEngine& engine);

// The Parseval integral of values for a result described as `described`: the sum of the
// values times the resolution (over the noise bandwidth for a spectrum).
double parsevalIntegral(const std::vector<double>& values, const SpectralResult& described);

// The median's bias relative to the mean for n exponentially distributed values.
double medianBias(std::size_t n);

// The median over the segments at each of bins frequencies, divided by bias, into
// out[0..bins): everyBatch holds the segments' values a batch at a time, each segment's
// bins values after the one before. n is the number of segments in all.
void medianOfSegments(const std::vector<std::vector<double>>& everyBatch, std::size_t bins, std::size_t n, double bias,
                      double* out);

}  // namespace tavelo
