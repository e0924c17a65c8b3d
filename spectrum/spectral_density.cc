/*
 * Computes one-sided power spectra of real records, either as one periodogram or averaged over
 * segments. Both periodogram functions build a SegmentEngine, let it detrend, window, transform
 * and scale the record, and then sum the resulting values for the Parseval check. The Welch
 * functions hold no arithmetic of their own: they feed a one-channel ChannelsWelchStream and
 * repack its outcome. Refused options and exhausted memory come back as a SpectralOutcome without
 * a result.
 */
#include "spectrum/spectral_density.h"

#include <algorithm>
#include <new>

#include "base/prefault.h"
#include "spectrum/cross_spectral.h"
#include "spectrum/segment_engine.h"

namespace tavelo {
namespace {

SpectralOutcome refusal(std::string error) { return {std::nullopt, std::move(error), false}; }
SpectralOutcome noMemory() { return {std::nullopt, kNoMemoryForEstimate, true}; }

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

// The overlap stays unset rather than being worked out from `segment` here, because a record
// shorter than the segment changes the length that half is taken of.
SpectralOptions welchDefaults(std::size_t segment) {
  SpectralOptions options;
  options.window = WindowSpec{WindowKind::kHann, 0.0};
  options.segment = segment;
  return options;
}

SpectralOutcome periodogram(const double* values, std::size_t count, const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return refusal(*error);
  if (count == 0) return refusal("there are no samples");
  try {
    const SegmentEngine engine = periodogramEngine(count, options);
    SpectralResult result = describePeriodogram(options, engine);
    resizeZeroed(result.values, engine.bins());
    // The thread's workspace keeps its buffers between calls, so repeated estimates of one length
    // on a thread reuse them.
    result.parsevalMeanSquare = engine.run(values, result.values.data(), threadWorkspace());
    result.parsevalIntegral = parsevalIntegral(result.values, result);
    return {std::move(result), {}, false};
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

// A refused option or an empty record returns before `values` is touched; from the resize on, its
// contents are used up whether the estimate succeeds or not.
SpectralOutcome periodogramInPlace(std::vector<double>& values, const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return refusal(*error);
  if (values.empty()) return refusal("there are no samples");
  try {
    // Not const, since runOnce() releases the engine's window. The engine must be made before the
    // resize below, as it takes its segment length from the record's own: 1000 samples with an
    // nfft of 1024 give a segment of 1000 and a record padded to 1024.
    SegmentEngine engine = periodogramEngine(values.size(), options);
    // Cut to the transform's length, or padded to it.
    resizeZeroed(values, engine.nfft());
    std::vector<double> powers;
    const double meanSquare = engine.runOnce(values, powers);
    // Describing the result after runOnce() works because it reads only the lengths and window
    // sums, which outlive the window.
    SpectralResult result = describePeriodogram(options, engine);
    result.values = std::move(powers);
    result.parsevalMeanSquare = meanSquare;
    result.parsevalIntegral = parsevalIntegral(result.values, result);
    return {std::move(result), {}, false};
  } catch (const std::bad_alloc&) {
    std::vector<double>().swap(values);
    return noMemory();
  }
}

// One channel of the several-channel stream: the same segments, sums and medians.
struct WelchStream::State {
  explicit State(const SpectralOptions& options) : stream(options, 1, std::nullopt) {}
  ChannelsWelchStream stream;
};

std::optional<std::string> WelchStream::check(const SpectralOptions& options) {
  return ChannelsWelchStream::check(options);
}

WelchStream::WelchStream(const SpectralOptions& options) : state_(std::make_unique<State>(options)) {}

WelchStream::~WelchStream() = default;

void WelchStream::push(const double* values, std::size_t count) {
  const double* const channels[] = {values};
  state_->stream.push(channels, count);
}

// The channel's shared description becomes the result, and its only spectrum is moved in as the
// values.
SpectralOutcome WelchStream::finish() {
  ChannelsOutcome outcome = state_->stream.finish();
  if (!outcome.result) return {std::nullopt, std::move(outcome.error), outcome.noMemory};
  ChannelsResult& channels = *outcome.result;
  SpectralResult result = std::move(channels.common);
  result.values = std::move(channels.psd.front());
  return {std::move(result), {}, false};
}

SpectralOutcome welch(const double* values, std::size_t count, const SpectralOptions& options) {
  if (const auto error = WelchStream::check(options)) return refusal(*error);
  // WelchStream's constructor allocates its state and can throw, which the failure kept by push()
  // doesn't cover.
  try {
    WelchStream stream(options);
    stream.push(values, count);
    return stream.finish();
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

}  // namespace tavelo
