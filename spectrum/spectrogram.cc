/*
 * Turns a record into a sequence of spectra, one per overlapping segment, either in one call or
 * from blocks pushed as they arrive. A SpectrogramLayout is derived once from checked options and
 * fixes the lengths, step and frequencies that the rest reads. SegmentTransform runs each segment
 * through the shared SegmentEngine and adds the magnitude mode and the weighting. The stream
 * gathers samples until a batch of segments is complete, transforms them in parallel tasks and
 * hands them to its sinks; finish() deals with the segments left over and sums up the run.
 */
#include "spectrum/spectrogram.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/parallel_for.h"
#include "spectrum/accurate_sum.h"
#include "spectrum/parallel_tasks.h"
#include "spectrum/segment_engine.h"

namespace tavelo {
namespace {

// The segment and nfft are left out because the engine takes them as arguments of its own.
SpectralOptions engineOptions(const SpectrogramLayout& layout) {
  SpectralOptions options;
  options.samplingFrequency = layout.samplingFrequency;
  options.window = layout.window;
  options.detrend = layout.detrend;
  options.scaling = layout.scaling;
  return options;
}

// The estimates' segment engine (detrend, window, transform, scaled powers), and what the
// spectrogram adds: the magnitude mode and the weighting.
class SegmentTransform {
 public:
  // engine_ is declared before rootScale_, so its scale is ready when the root is taken. The
  // layout's frequencies must already be filled, since there is one weight per frequency; a
  // magnitude takes the root of the power factor, so that its square is weighted like a power.
  explicit SegmentTransform(const SpectrogramLayout& layout)
      : engine_(layout.segment, layout.nfft, engineOptions(layout)),
        magnitude_(layout.mode == SpectrogramMode::kMagnitude),
        rootScale_(std::sqrt(engine_.scale())) {
    if (layout.weighting != Weighting::kZ) {
      for (const double f : layout.frequencies) {
        const double power = weightingPowerFactor(layout.weighting, f);
        weights_.push_back(magnitude_ ? std::sqrt(power) : power);
      }
    }
  }

  double windowSum() const { return engine_.windowSum(); }
  double windowSquares() const { return engine_.windowSquares(); }

  // The segment samples[0..length) into spectrum[0..bins).
  void run(const double* samples, double* spectrum, SegmentWorkspace& work) const {
    if (!magnitude_) {
      engine_.run(samples, spectrum, work);
      weigh(spectrum);
      return;
    }
    // The modulus of the scaled transform, of the samples as the engine scaled them.
    thread_local std::vector<ComplexDouble> transform;
    transform.resize(engine_.bins());
    int shift = 0;
    engine_.run(samples, spectrum, work, transform.data(), &shift);
    // This replaces the powers the engine has just written. The root of the scale turns the
    // modulus into an amplitude, and the engine's doubling for negative twins isn't carried over.
    for (std::size_t k = 0; k < engine_.bins(); ++k) spectrum[k] = std::abs(transform[k]) * rootScale_;
    if (shift != 0) {
      // A modulus grows linearly with the samples, so it is scaled back by 2^shift, where the
      // engine's powers need 2^(2 shift): for a shift of 500, by 2^500 rather than 2^1000.
      for (std::size_t k = 0; k < engine_.bins(); ++k) spectrum[k] = std::ldexp(spectrum[k], shift);
    }
    weigh(spectrum);
  }

 private:
  void weigh(double* spectrum) const {
    for (std::size_t k = 0; k < weights_.size(); ++k) spectrum[k] *= weights_[k];
  }

  SegmentEngine engine_;
  bool magnitude_;
  double rootScale_;
  std::vector<double> weights_;  // per bin; none without a weighting
};

const char* kNoMemory = "there is not enough memory for the spectrogram";

}  // namespace

std::optional<SpectrogramMode> parseSpectrogramMode(std::string_view text) {
  if (text == "psd") return SpectrogramMode::kPsd;
  if (text == "magnitude") return SpectrogramMode::kMagnitude;
  return std::nullopt;
}

const char* spectrogramModeName(SpectrogramMode mode) { return mode == SpectrogramMode::kPsd ? "psd" : "magnitude"; }

// The time is the segment's centre. With a segment of 256, a step of 224 and 1000 Hz, segment 0
// lies at 0.128 s and segment 1 at (128 + 224) / 1000 = 0.352 s.
double segmentTime(const SpectrogramLayout& layout, std::size_t k) {
  // The reference's arange(segment / 2, ..., step) / fs: the numerator is a whole or half
  // number, exact in a double, so only the division rounds.
  return (double(layout.segment) / 2.0 + double(k) * double(layout.step)) / layout.samplingFrequency;
}

std::optional<std::string> checkSpectrogram(const SpectrogramOptions& options) {
  const double fs = options.samplingFrequency;
  // Written as a negation so that a NaN, which fails every comparison, is refused too.
  if (!(fs > 0.0) || !std::isfinite(fs)) return "the sampling frequency must be a positive number";
  if (options.segment == 0) return "the segment length must be at least 1";
  // This keeps the step at 1 or more, which the divisions by the step and the advance from segment
  // to segment rely on.
  if (options.overlap && *options.overlap >= options.segment) return "the overlap must be below the segment length";
  if (options.nfft != 0 && options.nfft < options.segment) return "nfft must be at least the segment length";
  return std::nullopt;
}

// The options must have passed checkSpectrogram(), or the unsigned step could wrap round. Without
// a given overlap an eighth of the segment is used, rounded down: 256 gives an overlap of 32 and a
// step of 224, and a segment below 8 gives no overlap.
SpectrogramLayout spectrogramLayout(const SpectrogramOptions& options) {
  SpectrogramLayout layout;
  layout.samplingFrequency = options.samplingFrequency;
  layout.window = options.window;
  layout.detrend = options.detrend;
  layout.scaling = options.scaling;
  layout.mode = options.mode;
  layout.weighting = options.weighting;
  layout.segment = options.segment;
  layout.overlap = options.overlap.value_or(options.segment / 8);
  layout.step = layout.segment - layout.overlap;
  layout.nfft = options.nfft != 0 ? options.nfft : options.segment;
  const double spacing = 1.0 / options.samplingFrequency;
  // The same order of operations as in describe(), so that both give identical frequencies for the
  // same nfft and sampling frequency.
  const double binStep = 1.0 / (double(layout.nfft) * spacing);
  layout.frequencies.resize(layout.nfft / 2 + 1);
  for (std::size_t k = 0; k < layout.frequencies.size(); ++k) layout.frequencies[k] = double(k) * binStep;
  layout.resolution = options.samplingFrequency / double(layout.nfft);
  layout.timeStep = double(layout.step) / options.samplingFrequency;
  AccurateSum sum;
  AccurateSum squares;
  // The window is made here for its two sums alone; the engine makes its own to apply.
  for (double w : makeWindow(layout.window, layout.segment)) {
    sum.add(w);
    squares.add(w * w);
  }
  layout.noiseBandwidth = options.samplingFrequency * squares.value() / (sum.value() * sum.value());
  return layout;
}

std::optional<std::string> spectrogramRecordProblem(const SpectrogramLayout& layout, std::size_t count) {
  if (count >= layout.segment) return std::nullopt;
  if (count == 0) return "there are no samples";
  return "the segment of " + std::to_string(layout.segment) + " samples is longer than the record of " +
         std::to_string(count) + (count == 1 ? " sample" : " samples") + "; give a shorter --segment";
}

SpectrogramOutcome spectrogram(const double* values, std::size_t count, const SpectrogramOptions& options) {
  if (const auto error = checkSpectrogram(options)) return {std::nullopt, *error, false};
  try {
    SpectrogramResult result;
    result.layout = spectrogramLayout(options);
    const SpectrogramLayout& layout = result.layout;
    if (const auto problem = spectrogramRecordProblem(layout, count)) return {std::nullopt, *problem, false};
    const SegmentTransform transform(layout);
    // The record check above keeps this subtraction from wrapping. For 1000 samples, a segment of
    // 256 and a step of 224 it gives 744 / 224 + 1 = 4 segments, which use 3 * 224 + 256 = 928
    // samples.
    const std::size_t segments = (count - layout.segment) / layout.step + 1;
    const std::size_t bins = layout.bins();
    result.values.resize(segments * bins);
    result.times.resize(segments);
    for (std::size_t k = 0; k < segments; ++k) {
      transform.run(values + k * layout.step, result.values.data() + k * bins, threadWorkspace());
      result.times[k] = segmentTime(layout, k);
    }
    result.samplesUsed = (segments - 1) * layout.step + layout.segment;
    return {std::move(result), {}, false};
  } catch (const std::bad_alloc&) {
    return {std::nullopt, kNoMemory, true};
  }
}

// What the stream carries between pushes. layout comes before transform because members are built
// in declaration order and the transform reads the layout.
struct SpectrogramStream::State {
  SpectrogramLayout layout;
  SegmentTransform transform;
  SpectrogramSink sink;
  SpectrogramPartSink partSink;
  std::size_t batch;            // segments per batch
  std::vector<double> pending;  // from the start of the next segment on
  std::vector<double> spectra;  // the batch's
  std::size_t total = 0;
  // Segments already transformed, which is also the index of the segment that starts at
  // pending[0].
  std::size_t segments = 0;
  bool noMemory = false;
  bool stopped = false;

  State(const SpectrogramOptions& options, SpectrogramSink s, std::size_t batchValues)
      : layout(spectrogramLayout(options)),
        transform(layout),
        sink(std::move(s)),
        batch(std::max<std::size_t>(1, batchValues / layout.bins())) {}

  bool failed() const { return noMemory || stopped; }

  // Transforms the `count` segments that start at pending[0], pending[step], ... and
  // hands them on.
  void transformPending(std::size_t count) {
    const std::size_t bins = layout.bins();
    spectra.resize(count * bins);
    // A few segments per task, so that handing out tasks costs little beside a transform.
    const std::size_t perTask = std::max<std::size_t>(1, 4096 / (layout.nfft + 1));
    const std::size_t tasks = (count + perTask - 1) / perTask;
    parallelTasks(tasks, [&](std::size_t task) {
      SegmentWorkspace& work = threadWorkspace();
      const std::size_t end = std::min(count, (task + 1) * perTask);
      const std::size_t first = task * perTask;
      for (std::size_t i = first; i < end; ++i) {
        transform.run(pending.data() + i * layout.step, spectra.data() + i * bins, work);
      }
      // A part is handed over inside its task, before the batch as a whole goes to the main sink,
      // and its first segment is counted from the start of the stream.
      if (partSink)
        partSink(SpectrogramBatch{segments + first, end - first, spectra.data() + first * bins}, task, tasks);
    });
    // The batch points into spectra, which the next batch overwrites, so a sink must take what it
    // needs before it returns.
    const SpectrogramBatch handed{segments, count, spectra.data()};
    segments += count;
    if (!sink(handed)) stopped = true;
  }

  void push(const double* values, std::size_t count) {
    total += count;
    // The samples that exactly cover one batch: 4 segments of 256 at a step of 224 need 3 * 224 +
    // 256 = 928. pending is always shorter than this when the loop comes round, so each pass takes
    // at least one sample.
    const std::size_t full = (batch - 1) * layout.step + layout.segment;
    while (count > 0 && !failed()) {
      const std::size_t take = std::min(count, full - pending.size());
      pending.insert(pending.end(), values, values + take);
      values += take;
      count -= take;
      if (pending.size() == full) {
        transformPending(batch);
        // Only the steps are dropped, so the overlap stays for the next segment: of 928 samples
        // 896 go and 32 remain.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(batch * layout.step));
      }
    }
  }
};

SpectrogramStream::SpectrogramStream(const SpectrogramOptions& options, SpectrogramSink sink, std::size_t batchValues)
    : state_(std::make_unique<State>(options, std::move(sink), batchValues)) {}

SpectrogramStream::~SpectrogramStream() = default;

const SpectrogramLayout& SpectrogramStream::layout() const { return state_->layout; }

void SpectrogramStream::setPartSink(SpectrogramPartSink parts) { state_->partSink = std::move(parts); }

// Once memory has run out or the sink has returned false, further samples are ignored and not
// counted in the total.
void SpectrogramStream::push(const double* values, std::size_t count) {
  State& s = *state_;
  if (s.failed()) return;
  try {
    s.push(values, count);
  } catch (const std::bad_alloc&) {
    s.noMemory = true;
    s.pending = {};
    s.spectra = {};
  }
}

SpectrogramStream::Summary SpectrogramStream::finish() {
  State& s = *state_;
  Summary summary;
  summary.samples = s.total;
  if (!s.failed()) {
    try {
      // Fewer samples than a segment can remain, if only the overlap kept from the last batch;
      // they make no spectrum. With 700 left, a segment of 256 and a step of 224, two more
      // segments are transformed.
      if (s.pending.size() >= s.layout.segment)
        s.transformPending((s.pending.size() - s.layout.segment) / s.layout.step + 1);
    } catch (const std::bad_alloc&) {
      s.noMemory = true;
    }
  }
  s.pending = {};
  s.spectra = {};
  summary.segments = s.segments;
  summary.noMemory = s.noMemory;
  summary.stopped = s.stopped;
  // Lack of memory is reported ahead of a short record. A stop by the sink sets its flag but no
  // error text.
  if (s.noMemory) {
    summary.error = kNoMemory;
  } else if (const auto problem = spectrogramRecordProblem(s.layout, s.total)) {
    summary.error = *problem;
  } else {
    // Reached only when at least one segment was transformed, so the subtraction can't wrap.
    summary.samplesUsed = (s.segments - 1) * s.layout.step + s.layout.segment;
  }
  return summary;
}

}  // namespace tavelo
