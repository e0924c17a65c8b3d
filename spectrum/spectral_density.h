#pragma once

// One-sided power spectra of real records with scipy.signal's semantics: the periodogram
// of the whole record and Welch's average over overlapping segments.
//
// Each segment is detrended, multiplied by the window w, zero-padded to nfft points and
// transformed; the squared moduli are scaled by 1 / (fs sum(w^2)) for a density (unit^2
// per Hz) or by 1 / sum(w)^2 for a spectrum (unit^2), and every bin except DC and, for an
// even nfft, Nyquist is doubled to hold the power of its negative twin. Welch's segments
// start every segment - overlap samples; the samples after the last whole segment are
// not used. The median average is divided by the median's bias for that many segments
// (exponentially distributed periodograms), as the reference does.
//
// The Parseval check compares two numbers that agree for every window and nfft:
//   integral   = sum(values) * fs / nfft (for a spectrum the values are first divided by
//                the equivalent noise bandwidth, which turns them into a density),
//   meanSquare = the mean over segments of sum((w y)^2) / sum(w^2), y the detrended
//                segment: the windowed data's mean square, normalised by the window's.
// For the periodogram and Welch's mean they agree to rounding; the median does not keep
// them equal (it is not linear), and reports both as they are.
//
// Segments whose largest magnitude is far from 1 (beyond 2^+-400) are scaled by a power of
// two before the detrend and the squares and the powers scaled back after, so that
// every result that is finite is computed finite; other segments are computed as they
// stand.
//
// Memory that cannot be had is never thrown out of these functions: the outcome says
// noMemory.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectrum/detrend.h"
#include "spectrum/window.h"

namespace tavelo {

enum class Scaling { kDensity, kSpectrum };
enum class Average { kMean, kMedian };

std::optional<Scaling> parseScaling(std::string_view text);  // "density" or "spectrum"
const char* scalingName(Scaling scaling);
std::optional<Average> parseAverage(std::string_view text);  // "mean" or "median"
const char* averageName(Average average);

// Welch's median keeps every segment's spectrum, segments * (nfft / 2 + 1) values: at
// most this many (256 MiB) by default, about one value per sample at half overlap.
// Beyond, the estimate is refused with kMedianTooLarge.
inline constexpr std::size_t kMedianValueLimit = std::size_t{1} << 25;
inline constexpr const char* kMedianTooLarge =
    "the median keeps every segment's spectrum, and this record needs more values of them than the median may hold "
    "(33554432, 256 MiB); the mean keeps one";

struct SpectralOptions {
  double samplingFrequency = 1.0;
  WindowSpec window;  // the periodogram's default, boxcar; Welch's is hann
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  std::size_t nfft = 0;  // 0: the segment's own length
  // Welch's method only.
  std::size_t segment = 0;
  std::optional<std::size_t> overlap;  // none: half the segment used, rounded down
  Average average = Average::kMean;
  std::size_t medianValueLimit = kMedianValueLimit;  // the most values the median may hold
};

// The reference's defaults: boxcar for the periodogram, hann and half overlap for Welch.
SpectralOptions periodogramDefaults();
SpectralOptions welchDefaults(std::size_t segment);

struct SpectralResult {
  std::vector<double> frequencies;  // k * (1 / (nfft * (1 / fs))), as the reference computes them
  std::vector<double> values;
  // What was computed, for the self-describing file.
  bool welch = false;
  double samplingFrequency = 1.0;
  WindowSpec window;
  Detrend detrend = Detrend::kNone;  // a result made by other means says no detrend
  Scaling scaling = Scaling::kDensity;
  Average average = Average::kMean;
  std::size_t segmentLength = 0;  // the segment used: the record's length when it is shorter
  std::size_t overlap = 0;        // the overlap used
  std::size_t segments = 0;
  std::size_t nfft = 0;
  std::size_t samplesUsed = 0;
  double resolution = 0.0;      // fs / nfft
  double noiseBandwidth = 0.0;  // fs sum(w^2) / sum(w)^2, in Hz
  double parsevalIntegral = 0.0;
  double parsevalMeanSquare = 0.0;
};

struct SpectralOutcome {
  std::optional<SpectralResult> result;
  std::string error;  // when result is empty: why, in the estimate's words
  // Memory ran out (error then says so too): the caller reports it as its own
  // no-memory message.
  bool noMemory = false;
};

// The periodogram of values[0..count). An nfft below count uses the first nfft values, as
// the reference does; above, it zero-pads.
SpectralOutcome periodogram(const double* values, std::size_t count, const SpectralOptions& options);

// The same of a record it may use up, for a long one: `values` is detrended, windowed and
// transformed in its own room and left empty, so the estimate needs about the record and
// its half-length transform rather than copies of them: under 24 bytes per sample for an
// even transform length whose half has no prime factor above kLargestDirectFactor. Other
// lengths (odd, or a chirp-z half) still give up the record's copy and the window, but
// their transform takes scratch of its own. The result is periodogram()'s bit for bit,
// which is its reference.
SpectralOutcome periodogramInPlace(std::vector<double>& values, const SpectralOptions& options);

// Welch's estimate of a whole record, through WelchStream.
SpectralOutcome welch(const double* values, std::size_t count, const SpectralOptions& options);

// Welch's estimate fed in blocks: it keeps the samples of the segments not yet
// transformed (a few segments' worth, so that segments are transformed in parallel, and
// never more than were pushed) and, for the mean, one running sum per frequency; the
// median needs every segment's value at every frequency, segments * (nfft / 2 + 1)
// doubles, up to kMedianValueLimit. The result does not depend on how the record is cut
// into blocks, nor on the number of threads.
//
// A record shorter than the segment is one segment of the record's length, as the
// reference makes it: the overlap, unless given, is then half the record's length, and
// a given overlap or nfft is checked against that length.
class WelchStream {
 public:
  // Why the options cannot run whatever the record (a segment of 0, a given overlap not
  // below the segment, a sampling frequency that is not a positive number), or none. An
  // nfft below the segment is refused by finish() unless the record is shorter than
  // both.
  static std::optional<std::string> check(const SpectralOptions& options);

  // options must pass check(). Allocates nothing of the segment's size: the plan and the
  // window are made when the first segment is complete, or at finish().
  explicit WelchStream(const SpectralOptions& options);
  ~WelchStream();
  WelchStream(const WelchStream&) = delete;
  WelchStream& operator=(const WelchStream&) = delete;

  // Never throws: a failure (memory, the median's limit, an nfft below the segment) is
  // kept, the rest of the pushes ignored, and finish() reports it.
  void push(const double* values, std::size_t count);
  // The estimate of everything pushed. Call once.
  SpectralOutcome finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavelo
