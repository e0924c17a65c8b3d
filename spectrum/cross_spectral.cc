#include "spectrum/cross_spectral.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "base/prefault.h"
#include "spectrum/accurate_sum.h"
#include "spectrum/for_chunks.h"
#include "spectrum/parallel_tasks.h"
#include "spectrum/segment_engine.h"

namespace tavelo {
namespace {

ChannelsOutcome refusal(std::string error) { return {std::nullopt, std::move(error), false}; }
ChannelsOutcome noMemory() { return {std::nullopt, kNoMemoryForEstimate, true}; }

// The transforms of every channel in one round on the threads, at least.
constexpr std::size_t kGroupSegments = 256;
// The fewest bins of one thread's share of a sum.
constexpr std::size_t kLeastBins = 128;

// An allocator whose resize leaves new doubles unset, for buffers that are copied into
// on every thread right after they grow.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  explicit UnsetAllocator(const UnsetAllocator<U>&) {}
  template <class U>
  void construct(U* at) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using Samples = std::vector<double, UnsetAllocator<double>>;

// conj(X) Y at bins [0..bins), scaled and doubled as the powers are, each times
// 2^(shifts - sumShift): the cross terms of one segment, for a sum kept at 2^-sumShift or
// (sumShift 0) as they are. One callback per bin: into(k, re, im).
template <class Into>
void crossTerms(const SegmentEngine& engine, const ComplexDouble* x, int xShift, const ComplexDouble* y, int yShift,
                int sumShift, const Into& into) {
  const std::size_t bins = engine.bins();
  const std::size_t single = engine.singleFrom();
  const double scale = engine.scale();
  const int shift = xShift + yShift - sumShift;
  for (std::size_t k = 0; k < bins; ++k) {
    const double xr = x[k].real();
    const double xi = x[k].imag();
    const double yr = y[k].real();
    const double yi = y[k].imag();
    double re = (xr * yr + xi * yi) * scale;
    double im = (xr * yi - xi * yr) * scale;
    if (k != 0 && k < single) {
      re *= 2.0;
      im *= 2.0;
    }
    if (shift != 0) {
      re = std::ldexp(re, shift);
      im = std::ldexp(im, shift);
    }
    into(k, re, im);
  }
}

}  // namespace

SpectralResult channelSpectrum(const ChannelsResult& result, std::size_t channel) {
  SpectralResult spectrum = result.common;
  spectrum.values = result.psd[channel];
  spectrum.parsevalIntegral = result.parsevalIntegral[channel];
  spectrum.parsevalMeanSquare = result.parsevalMeanSquare[channel];
  return spectrum;
}

std::optional<std::string> checkChannels(std::size_t channels, std::optional<std::size_t> reference) {
  if (channels == 0) return "there are no channels";
  if (reference && *reference >= channels) return "the reference is not one of the channels";
  if (reference && channels < 2) return "a reference needs a second channel";
  return std::nullopt;
}

namespace {

std::optional<std::string> checkLengths(std::span<const std::span<const double>> channels) {
  for (const std::span<const double>& channel : channels) {
    if (channel.size() != channels.front().size()) return "the channels differ in length";
  }
  return std::nullopt;
}

// The channels' Parseval numbers and the first's in common.
void finishParseval(ChannelsResult& result, const std::vector<double>& meanSquares) {
  result.parsevalIntegral.resize(result.psd.size());
  result.parsevalMeanSquare = meanSquares;
  for (std::size_t c = 0; c < result.psd.size(); ++c) {
    result.parsevalIntegral[c] = parsevalIntegral(result.psd[c], result.common);
  }
  result.common.parsevalIntegral = result.parsevalIntegral.front();
  result.common.parsevalMeanSquare = result.parsevalMeanSquare.front();
}

}  // namespace

ChannelsOutcome channelsPeriodogram(std::span<const std::span<const double>> channels,
                                    std::optional<std::size_t> reference, const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return refusal(*error);
  if (const auto error = checkChannels(channels.size(), reference)) return refusal(*error);
  if (const auto error = checkLengths(channels)) return refusal(*error);
  const std::size_t count = channels.front().size();
  if (count == 0) return refusal("there are no samples");
  try {
    const SegmentEngine engine = periodogramEngine(count, options);
    ChannelsResult result;
    result.common = describePeriodogram(options, engine);
    result.reference = reference;
    const std::size_t bins = engine.bins();
    std::vector<double> meanSquares(channels.size());
    std::vector<ComplexDouble> referenceTransform;
    int referenceShift = 0;
    std::vector<ComplexDouble> transform;
    result.psd.resize(channels.size());
    result.csd.resize(channels.size());
    // The reference first, so that each other channel's cross terms follow its own
    // transform and only two transforms are held at once.
    std::vector<std::size_t> order;
    if (reference) order.push_back(*reference);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      if (c != reference) order.push_back(c);
    }
    for (const std::size_t c : order) {
      resizeZeroed(result.psd[c], bins);
      const bool keep = reference.has_value();
      if (keep) resizeZeroed(transform, bins);
      int shift = 0;
      meanSquares[c] = engine.run(channels[c].data(), result.psd[c].data(), threadWorkspace(),
                                  keep ? transform.data() : nullptr, &shift);
      if (!keep) continue;
      if (c == *reference) {
        referenceTransform.swap(transform);
        referenceShift = shift;
        continue;
      }
      std::vector<std::complex<double>>& csd = result.csd[c];
      resizeZeroed(csd, bins);
      crossTerms(engine, referenceTransform.data(), referenceShift, transform.data(), shift, 0,
                 [&](std::size_t k, double re, double im) {
                   csd[k] = {re, im};
                 });
    }
    finishParseval(result, meanSquares);
    return {std::move(result), {}, false};
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

namespace {

// One estimate's running state: the mean's sums, or the median's every value.
struct Estimate {
  std::vector<double> sums;
  std::vector<std::vector<double>> everyBatch;

  void release() {
    sums = {};
    everyBatch = {};
  }
};

}  // namespace

struct ChannelsWelchStream::State {
  SpectralOptions options;
  std::size_t channels;
  std::optional<std::size_t> reference;
  std::size_t segment;
  std::size_t overlap;
  std::size_t step;
  std::size_t batch;
  // Batches transformed together in one round on every thread: each is still added to
  // the estimates on its own and in order, so the grouping changes no value.
  std::size_t group;
  std::unique_ptr<SegmentEngine> engine;  // made when the first segment is complete
  std::vector<Samples> pending;           // per channel, from the start of the next segment on
  // A group's values, batch after batch; in each, channel after channel, each channel's
  // segments one after the other. A batch begins at `at0`, counted in segments of every
  // channel.
  std::vector<double> batchSpectra;
  std::vector<ComplexDouble> batchTransforms;  // with a reference only
  std::vector<int> batchShifts;
  std::vector<double> batchMeanSquares;
  std::size_t total = 0;
  std::size_t segments = 0;
  // Per channel: its PSD. The mean's sums: every term is a power, none negative, so a
  // plain running sum loses at most segments * 2^-53 of its value.
  std::vector<Estimate> power;
  // The sums are of the powers times 2^-sumShift: 0 unless the powers come near the top
  // of the double range, where their sum would leave it while their mean does not.
  std::vector<int> sumShift;
  std::vector<double> sumBound;   // at least the largest sum, over 2^(512 + sumShift)
  double sumPerMeanSquare = 0.0;  // a segment's values sum to at most its mean square times this
  // Per channel: the real and imaginary parts of its cross density against the
  // reference (unused for the reference and without one). Each part of a segment's
  // cross term is at most the larger of its two powers at that bin, so sums kept at the
  // larger of the two channels' shifts stay in range as theirs do.
  std::vector<Estimate> crossReal;
  std::vector<Estimate> crossImag;
  std::vector<int> crossShift;
  std::vector<AccurateSum> meanSquares;
  // The same over 2^512: the sum when the plain one leaves the range.
  std::vector<AccurateSum> scaledMeanSquares;
  std::optional<ChannelsOutcome> failure;  // what ended the estimate early

  State(const SpectralOptions& o, std::size_t channelCount, std::optional<std::size_t> referenceChannel)
      : options(o),
        channels(channelCount),
        reference(referenceChannel),
        segment(o.segment),
        overlap(o.overlap.value_or(o.segment / 2)),
        step(segment - overlap),
        // Enough segments per batch to keep the threads busy, not so many that the
        // pending samples of all channels grow beyond a few hundred thousand: the
        // batch's spectra and transforms then stay in the caches.
        batch(
            std::clamp<std::size_t>((std::size_t{1} << 18) / std::max<std::size_t>(segment * channelCount, 1), 1, 64)),
        // A round of a few hundred transforms keeps every thread busy for long beside the
        // cost of waking them; the group's values stay a few megabytes.
        group(std::clamp<std::size_t>(kGroupSegments / std::max<std::size_t>(batch * channelCount, 1), 1, 8)),
        pending(channelCount),
        power(channelCount),
        sumShift(channelCount, 0),
        sumBound(channelCount, 0.0),
        crossReal(channelCount),
        crossImag(channelCount),
        crossShift(channelCount, 0),
        meanSquares(channelCount),
        scaledMeanSquares(channelCount) {
    if (auto error = checkChannels(channelCount, referenceChannel)) failure = refusal(std::move(*error));
  }

  std::size_t nfftFor(std::size_t length) const { return options.nfft != 0 ? options.nfft : length; }
  bool crossOf(std::size_t c) const { return reference && c != *reference; }
  // The values the median keeps per segment: each PSD's bins, each cross density's twice.
  std::size_t valuesPerSegment() const { return engine->bins() * (channels + (reference ? 2 * (channels - 1) : 0)); }

  void fail(ChannelsOutcome outcome) {
    failure = std::move(outcome);
    // What was held for the estimate is given back at once.
    pending = {};
    batchSpectra = {};
    batchTransforms = {};
    for (Estimate& e : power) e.release();
    for (Estimate& e : crossReal) e.release();
    for (Estimate& e : crossImag) e.release();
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

  // The largest mean square of channel c in the batch of count segments at at0.
  double largestMeanSquare(std::size_t c, std::size_t count, std::size_t at0) const {
    double largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, batchMeanSquares[at0 + c * count + i]);
    return largest;
  }

  // Channel c's sums rescaled, if need be, for the batch of count segments at at0.
  void boundSums(std::size_t c, std::size_t count, std::size_t at0) {
    // Every value of a segment is at most its mean square times sumPerMeanSquare (the
    // values are powers, none negative, and their sum is that product): a bound at no
    // cost beyond the mean squares already at hand.
    std::vector<double>& sums = power[c].sums;
    sumBound[c] += double(count) * std::ldexp(largestMeanSquare(c, count, at0), -sumShift[c] - 512) * sumPerMeanSquare;
    while (sumBound[c] > std::ldexp(1.0, 1000 - 512) && std::isfinite(sumBound[c])) {
      // Scaled sums stay exact to their rounding: only bins below 2^-958 of the
      // largest lose digits, far below what the sum can resolve.
      constexpr int kStep = 64;
      for (double& sum : sums) sum = std::ldexp(sum, -kStep);
      sumShift[c] += kStep;
      sumBound[c] = std::ldexp(sumBound[c], -kStep);
    }
  }

  // Channel c's powers of the batch at bins [from, to).
  void addPowers(std::size_t c, std::size_t count, std::size_t at0, std::size_t from, std::size_t to) {
    const std::size_t bins = engine->bins();
    const double* first = batchSpectra.data() + (at0 + c * count) * bins;
    if (options.average == Average::kMedian) {
      if (from == 0) power[c].everyBatch.emplace_back(first, first + count * bins);
      return;
    }
    // Each bin summed in the order of the segments, so the threads do not change the
    // result.
    double* sums = power[c].sums.data();
    const int shift = sumShift[c];
    for (std::size_t i = 0; i < count; ++i) {
      const double* spectrum = first + i * bins;
      if (shift == 0) {
        for (std::size_t k = from; k < to; ++k) sums[k] += spectrum[k];
      } else {
        for (std::size_t k = from; k < to; ++k) sums[k] += std::ldexp(spectrum[k], -shift);
      }
    }
  }

  void addCross(std::size_t c, std::size_t count, std::size_t at0) {
    const std::size_t bins = engine->bins();
    const std::size_t r = *reference;
    const auto transformOf = [&](std::size_t channel, std::size_t i) {
      return batchTransforms.data() + (at0 + channel * count + i) * bins;
    };
    const auto shiftOf = [&](std::size_t channel, std::size_t i) { return batchShifts[at0 + channel * count + i]; };
    if (options.average == Average::kMedian) {
      std::vector<double> re(count * bins);
      std::vector<double> im(count * bins);
      for (std::size_t i = 0; i < count; ++i) {
        double* reAt = re.data() + i * bins;
        double* imAt = im.data() + i * bins;
        crossTerms(*engine, transformOf(r, i), shiftOf(r, i), transformOf(c, i), shiftOf(c, i), 0,
                   [&](std::size_t k, double a, double b) {
                     reAt[k] = a;
                     imAt[k] = b;
                   });
      }
      crossReal[c].everyBatch.push_back(std::move(re));
      crossImag[c].everyBatch.push_back(std::move(im));
      return;
    }
    double* reSums = crossReal[c].sums.data();
    double* imSums = crossImag[c].sums.data();
    for (std::size_t i = 0; i < count; ++i) {
      crossTerms(*engine, transformOf(r, i), shiftOf(r, i), transformOf(c, i), shiftOf(c, i), crossShift[c],
                 [&](std::size_t k, double a, double b) {
                   reSums[k] += a;
                   imSums[k] += b;
                 });
    }
  }

  // Transforms `count` segments of every channel from the starts of the pending samples
  // on, in batches of `batch` and a last one of the rest, and adds them to the estimates
  // batch after batch.
  void transform(std::size_t count) {
    const std::size_t bins = engine->bins();
    if (options.average == Average::kMedian && (segments + count) * valuesPerSegment() > options.medianValueLimit) {
      fail(refusal(kMedianTooLarge));
      return;
    }
    batchSpectra.resize(channels * count * bins);
    if (reference) batchTransforms.resize(channels * count * bins);
    batchShifts.resize(channels * count);
    batchMeanSquares.resize(channels * count);
    // Segment g of channel c lies in batch g / batch, where its channel's segments begin
    // after those of the channels before it.
    parallelTasks(channels * count, [&](std::size_t task) {
      const std::size_t g = task / channels;
      const std::size_t c = task % channels;
      const std::size_t b = g / batch;
      const std::size_t inBatch = std::min(batch, count - b * batch);
      const std::size_t at = b * batch * channels + c * inBatch + (g - b * batch);
      batchMeanSquares[at] =
          engine->run(pending[c].data() + g * step, batchSpectra.data() + at * bins, threadWorkspace(),
                      reference ? batchTransforms.data() + at * bins : nullptr, &batchShifts[at]);
    });
    addGroup(count);
  }

  // Whether no sum of the mean would be rescaled while the batches of a group of `count`
  // segments are added: then the bounds are those after the group, and the group can be
  // added in one round.
  bool boundsHold(std::size_t count) {
    std::vector<double> bound = sumBound;
    for (std::size_t done = 0; done < count; done += batch) {
      const std::size_t n = std::min(batch, count - done);
      for (std::size_t c = 0; c < channels; ++c) {
        bound[c] +=
            double(n) * std::ldexp(largestMeanSquare(c, n, done * channels), -sumShift[c] - 512) * sumPerMeanSquare;
        if (bound[c] > std::ldexp(1.0, 1000 - 512) && std::isfinite(bound[c])) return false;
      }
    }
    sumBound = std::move(bound);
    return true;
  }

  // Adds the group's batches to the estimates, in order. Each estimate is summed in the
  // order of the segments on a thread of its own; the powers of a few channels are split
  // by bins as well, so that every thread has a share.
  void addGroup(std::size_t count) {
    const std::size_t bins = engine->bins();
    const bool mean = options.average == Average::kMean;
    if (mean) {
      for (std::size_t c = 0; c < channels; ++c) {
        if (power[c].sums.empty()) power[c].sums.assign(bins, 0.0);
      }
      if (!boundsHold(count)) {
        // A sum comes near the top of the range: batch by batch, each rescaled first.
        for (std::size_t done = 0; done < count; done += batch) addBatches(done, std::min(batch, count - done), true);
        return;
      }
    }
    addBatches(0, count, false);
  }

  // Adds the batches of `count` segments from segment `first` on; with `bound`, one batch
  // whose sums are first rescaled as need be.
  void addBatches(std::size_t first, std::size_t count, bool bound) {
    const std::size_t bins = engine->bins();
    const bool mean = options.average == Average::kMean;
    if (mean) {
      for (std::size_t c = 0; c < channels && bound; ++c) boundSums(c, count, first * channels);
      for (std::size_t c = 0; c < channels; ++c) {
        if (!crossOf(c)) continue;
        if (crossReal[c].sums.empty()) {
          crossReal[c].sums.assign(bins, 0.0);
          crossImag[c].sums.assign(bins, 0.0);
        }
        const int shift = std::max(sumShift[*reference], sumShift[c]);
        if (shift != crossShift[c]) {
          for (double& sum : crossReal[c].sums) sum = std::ldexp(sum, crossShift[c] - shift);
          for (double& sum : crossImag[c].sums) sum = std::ldexp(sum, crossShift[c] - shift);
          crossShift[c] = shift;
        }
      }
    }
    const std::size_t spans = mean ? std::clamp<std::size_t>(static_cast<std::size_t>(threadsHere()) / channels, 1,
                                                             std::max<std::size_t>(bins / kLeastBins, 1))
                                   : 1;
    const std::size_t powerTasks = channels * spans;
    const std::size_t end = first + count;
    parallelTasks(powerTasks + (reference ? channels : 0), [&](std::size_t task) {
      for (std::size_t done = first; done < end; done += batch) {
        const std::size_t n = std::min(batch, end - done);
        if (task < powerTasks) {
          const std::size_t c = task / spans;
          const std::size_t span = task % spans;
          addPowers(c, n, done * channels, bins * span / spans, bins * (span + 1) / spans);
        } else if (const std::size_t c = task - powerTasks; crossOf(c)) {
          addCross(c, n, done * channels);
        }
      }
    });
    for (std::size_t done = first; done < end; done += batch) {
      const std::size_t n = std::min(batch, end - done);
      const std::size_t at0 = done * channels;
      for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < n; ++i) {
          meanSquares[c].add(batchMeanSquares[at0 + c * n + i]);
          scaledMeanSquares[c].add(std::ldexp(batchMeanSquares[at0 + c * n + i], -512));
        }
      }
    }
    segments += count;
  }

  void push(std::span<const double* const> values, std::size_t count) {
    total += count;
    const std::size_t full = (batch * group - 1) * step + segment;
    std::size_t done = 0;
    while (done < count) {
      const std::size_t take = std::min(count - done, full - pending.front().size());
      // Long copies on every thread, in chunks of every channel: one core does not fill
      // the memory bandwidth.
      const std::size_t from = pending.front().size();
      for (Samples& samples : pending) samples.resize(from + take);
      const std::size_t chunks = (take + kChunkLength - 1) / kChunkLength;
      const auto copy = [&](std::size_t task) {
        const std::size_t c = task % channels;
        const std::size_t begin = task / channels * kChunkLength;
        const std::size_t end = std::min(take, begin + kChunkLength);
        std::copy(values[c] + done + begin, values[c] + done + end, pending[c].data() + from + begin);
      };
      if (channels * chunks > 1) {
        parallelTasks(channels * chunks, copy);
      } else if (take > 0) {
        copy(0);
      }
      done += take;
      if (pending.front().size() == full) {
        if (!engine && !makeEngine()) return;
        transform(batch * group);
        if (failure) return;
        for (Samples& samples : pending) {
          samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(batch * group * step));
        }
      }
    }
  }

  ChannelsOutcome finish();
};

std::optional<std::string> ChannelsWelchStream::check(const SpectralOptions& options) {
  if (const auto error = checkFrequency(options.samplingFrequency)) return error;
  if (options.segment == 0) return "the segment length must be at least 1";
  if (options.overlap && *options.overlap >= options.segment) {
    return "the overlap must be below the segment length";
  }
  return std::nullopt;
}

ChannelsWelchStream::ChannelsWelchStream(const SpectralOptions& options, std::size_t channels,
                                         std::optional<std::size_t> reference)
    : state_(std::make_unique<State>(options, channels, reference)) {}

ChannelsWelchStream::~ChannelsWelchStream() = default;

void ChannelsWelchStream::push(std::span<const double* const> channels, std::size_t count) {
  State& s = *state_;
  if (s.failure) return;
  try {
    s.push(channels, count);
  } catch (const std::bad_alloc&) {
    s.fail(noMemory());
  }
}

ChannelsOutcome ChannelsWelchStream::finish() {
  State& s = *state_;
  if (s.failure) return *s.failure;
  try {
    return s.finish();
  } catch (const std::bad_alloc&) {
    s.fail(noMemory());
    return *s.failure;
  }
}

ChannelsOutcome ChannelsWelchStream::State::finish() {
  if (total == 0) return refusal("there are no samples");
  if (total < segment) {
    // The whole record is the one segment, with the defaults that follow from its length.
    segment = total;
    overlap = options.overlap.value_or(segment / 2);
    if (overlap >= segment) return refusal("the overlap must be below the record's length");
    step = segment - overlap;
  }
  if (!engine && !makeEngine()) return *failure;
  if (pending.front().size() >= segment) transform((pending.front().size() - segment) / step + 1);
  if (failure) return *failure;
  pending = {};

  ChannelsResult result;
  result.common = describe(options, *engine);
  result.common.welch = true;
  result.common.overlap = overlap;
  result.common.segments = segments;
  result.common.samplesUsed = (segments - 1) * step + segment;
  result.reference = reference;
  const std::size_t bins = engine->bins();
  result.psd.resize(channels);
  result.csd.resize(channels);
  const double n = double(segments);
  for (std::size_t c = 0; c < channels; ++c) {
    std::vector<double>& values = result.psd[c];
    values.resize(bins);
    if (options.average == Average::kMean) {
      const std::vector<double>& sums = power[c].sums;
      for (std::size_t k = 0; k < bins; ++k) values[k] = std::ldexp(sums[k] / n, sumShift[c]);
    } else {
      medianOfSegments(power[c].everyBatch, bins, segments, medianBias(segments), values.data());
      power[c].everyBatch = {};
    }
    if (!crossOf(c)) continue;
    std::vector<std::complex<double>>& csd = result.csd[c];
    csd.resize(bins);
    if (options.average == Average::kMean) {
      const std::vector<double>& re = crossReal[c].sums;
      const std::vector<double>& im = crossImag[c].sums;
      for (std::size_t k = 0; k < bins; ++k) {
        csd[k] = {std::ldexp(re[k] / n, crossShift[c]), std::ldexp(im[k] / n, crossShift[c])};
      }
    } else {
      std::vector<double> re(bins);
      std::vector<double> im(bins);
      const double bias = medianBias(segments);
      medianOfSegments(crossReal[c].everyBatch, bins, segments, bias, re.data());
      crossReal[c].everyBatch = {};
      medianOfSegments(crossImag[c].everyBatch, bins, segments, bias, im.data());
      crossImag[c].everyBatch = {};
      for (std::size_t k = 0; k < bins; ++k) csd[k] = {re[k], im[k]};
    }
  }
  std::vector<double> meanSquare(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    const double plain = meanSquares[c].value() / n;
    meanSquare[c] = std::isfinite(plain) ? plain : std::ldexp(scaledMeanSquares[c].value() / n, 512);
  }
  finishParseval(result, meanSquare);
  return {std::move(result), {}, false};
}

ChannelsOutcome channelsWelch(std::span<const std::span<const double>> channels, std::optional<std::size_t> reference,
                              const SpectralOptions& options) {
  if (const auto error = ChannelsWelchStream::check(options)) return refusal(*error);
  if (const auto error = checkChannels(channels.size(), reference)) return refusal(*error);
  if (const auto error = checkLengths(channels)) return refusal(*error);
  try {
    std::vector<const double*> starts;
    for (const std::span<const double>& channel : channels) starts.push_back(channel.data());
    ChannelsWelchStream stream(options, channels.size(), reference);
    stream.push(starts, channels.front().size());
    return stream.finish();
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

std::vector<double> coherence(std::span<const double> pxx, std::span<const double> pyy,
                              std::span<const std::complex<double>> pxy) {
  std::vector<double> values(pxy.size());
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = std::norm(pxy[k]) / pxx[k] / pyy[k];
  return values;
}

std::vector<std::complex<double>> transferH1(std::span<const double> pxx, std::span<const std::complex<double>> pxy) {
  std::vector<std::complex<double>> values(pxy.size());
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = pxy[k] / pxx[k];
  return values;
}

std::vector<std::complex<double>> transferH2(std::span<const double> pyy, std::span<const std::complex<double>> pxy) {
  std::vector<std::complex<double>> values(pxy.size());
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = pyy[k] / std::conj(pxy[k]);
  return values;
}

}  // namespace tavelo
