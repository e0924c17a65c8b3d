#pragma once

// The spectrogram: one one-sided spectrum per segment of a real record, with
// scipy.signal.spectrogram's meanings and defaults (window tukey with alpha 0.25, segments
// of 256 samples, an overlap of an eighth of the segment rounded down, the constant
// detrend, density scaling).
//
// Segment k holds samples [k step, k step + segment), step = segment - overlap; the
// samples after the last whole segment are not used. Its time is its centre as the
// reference gives it: (segment / 2 + k step) / fs, a half sample late for an odd segment.
// Each segment is detrended, windowed, zero-padded to nfft points and transformed, X its
// one-sided transform and s the scale 1 / (fs sum(w^2)) for a density or 1 / sum(w)^2 for
// a spectrum:
//   psd mode:       |X|^2 s, every bin but DC and an even nfft's Nyquist doubled;
//   magnitude mode: |X| sqrt(s), nothing doubled (the modulus of the scaled transform).
// A frequency weighting W multiplies the psd by |W(f)|^2 and the magnitude by |W(f)|.
//
// Memory that cannot be had is never thrown out of these functions: the outcome says
// noMemory.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectrum/detrend.h"
#include "spectrum/spectral_density.h"
#include "spectrum/weighting.h"
#include "spectrum/window.h"

namespace tavelo {

enum class SpectrogramMode { kPsd, kMagnitude };

std::optional<SpectrogramMode> parseSpectrogramMode(std::string_view text);  // "psd" or "magnitude"
const char* spectrogramModeName(SpectrogramMode mode);

inline constexpr std::size_t kSpectrogramSegment = 256;

struct SpectrogramOptions {
  double samplingFrequency = 1.0;
  WindowSpec window{WindowKind::kTukey, 0.25};
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  SpectrogramMode mode = SpectrogramMode::kPsd;
  std::size_t segment = kSpectrogramSegment;
  std::optional<std::size_t> overlap;  // none: segment / 8, rounded down
  std::size_t nfft = 0;                // 0: the segment's length
  Weighting weighting = Weighting::kZ;
};

// What every segment shares: known before the first sample.
struct SpectrogramLayout {
  double samplingFrequency = 1.0;
  WindowSpec window;
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  SpectrogramMode mode = SpectrogramMode::kPsd;
  Weighting weighting = Weighting::kZ;
  std::size_t segment = 0;
  std::size_t overlap = 0;
  std::size_t step = 0;  // segment - overlap
  std::size_t nfft = 0;
  std::vector<double> frequencies;  // k * (1 / (nfft * (1 / fs))), as the reference computes them
  double resolution = 0.0;          // fs / nfft
  double noiseBandwidth = 0.0;      // fs sum(w^2) / sum(w)^2, in Hz
  double timeStep = 0.0;            // step / fs

  std::size_t bins() const { return frequencies.size(); }
};

// The centre of segment k in seconds, as the reference computes it.
double segmentTime(const SpectrogramLayout& layout, std::size_t k);

// Why the options cannot run whatever the record (a segment of 0, an overlap not below
// the segment, an nfft below it, a sampling frequency that is not a positive number), or
// none.
std::optional<std::string> checkSpectrogram(const SpectrogramOptions& options);

// The layout of options that pass checkSpectrogram. May throw std::bad_alloc.
SpectrogramLayout spectrogramLayout(const SpectrogramOptions& options);

// Why a record of `count` samples has no spectrogram: none, or too short for one segment.
std::optional<std::string> spectrogramRecordProblem(const SpectrogramLayout& layout, std::size_t count);

// The whole spectrogram of a record held in memory, segment after segment on the
// calling thread: the plain reference that the stream is proven equal to.
struct SpectrogramResult {
  SpectrogramLayout layout;
  std::vector<double> times;   // one per segment
  std::vector<double> values;  // segments * bins, segment after segment
  std::size_t samplesUsed = 0;
};
struct SpectrogramOutcome {
  std::optional<SpectrogramResult> result;
  std::string error;
  bool noMemory = false;
};
SpectrogramOutcome spectrogram(const double* values, std::size_t count, const SpectrogramOptions& options);

// Consecutive segments' spectra, as the stream hands them on.
struct SpectrogramBatch {
  std::size_t firstSegment = 0;
  std::size_t count = 0;
  const double* values = nullptr;  // count * bins, segment after segment
};
// Takes each batch in the order of the segments; false stops the stream (its own
// failure, which the caller knows).
using SpectrogramSink = std::function<bool(const SpectrogramBatch& batch)>;
// Takes part `index` of the `parts` parts of a batch (consecutive segments) on the worker
// thread that transformed them, as soon as they are: the parts of a batch arrive at the
// same time on several threads, each once, all before the batch reaches the sink. Must
// not throw.
using SpectrogramPartSink = std::function<void(const SpectrogramBatch& part, std::size_t index, std::size_t parts)>;

// The spectrogram of a record fed in blocks: it keeps the samples of the segments not yet
// transformed (a batch of segments, never more than were pushed) and their spectra, and
// hands every batch to the sink as soon as it is transformed. The segments of a batch are
// transformed on the worker threads; the values and the batches' order do not depend on
// how the record is cut into blocks nor on the number of threads.
class SpectrogramStream {
 public:
  // options must pass checkSpectrogram. The batches hold about batchValues values (at
  // least one segment's). May throw std::bad_alloc.
  SpectrogramStream(const SpectrogramOptions& options, SpectrogramSink sink,
                    std::size_t batchValues = std::size_t{1} << 18);
  ~SpectrogramStream();
  SpectrogramStream(const SpectrogramStream&) = delete;
  SpectrogramStream& operator=(const SpectrogramStream&) = delete;

  const SpectrogramLayout& layout() const;
  // Hands every batch's parts to `parts` too, from the next batch on.
  void setPartSink(SpectrogramPartSink parts);

  // Never throws: a lack of memory or a sink that said stop is kept, the rest of the
  // pushes ignored, and finish() reports it.
  void push(const double* values, std::size_t count);

  struct Summary {
    std::size_t segments = 0;
    std::size_t samples = 0;      // every sample pushed
    std::size_t samplesUsed = 0;  // those the segments cover
    std::string error;            // a record too short, or no memory; empty when complete
    bool noMemory = false;
    bool stopped = false;  // the sink said stop
  };
  // Transforms the last segments and hands them on. Call once.
  Summary finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavelo
