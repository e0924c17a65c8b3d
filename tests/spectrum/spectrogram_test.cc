/*
 * Checks the spectrogram code in two ways: against numbers computed by SciPy, and against itself,
 * with the whole-record call as the yardstick for the stream. Seeded synthetic records feed both,
 * so a failure can be repeated. The SciPy comparison turns a table of cases into argument strings
 * and one joined input, then walks the flat reply with a running offset in the same order. The
 * stream tests push blocks, collect what the sinks receive and compare it after finish(). The
 * remaining tests pin defaults, refusals, extreme scales, weighting and mode names.
 */
#include "spectrum/spectrogram.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

// A tone between bins on an offset and a slope, with noise: every detrend and window
// changes the numbers.
std::vector<double> record(std::size_t n, unsigned seed) {
  // The same length and seed give the same record within a build, so two calls under comparison
  // can share one input. At 0.1234567 cycles per sample the tone falls at bin 31.6 of a 256-point
  // transform, which spreads its energy over neighbouring bins where the choice of window shows.
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> normal(0.0, 0.3);
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i);
    values[i] = 1.5 + 2e-3 * t + std::sin(2.0 * std::numbers::pi * 0.1234567 * t) + normal(generator);
  }
  return values;
}

// One row of the SciPy comparison. The window is held twice: options.window drives the code under
// test and the string goes to the reference, so the two must describe the same window or the case
// fails for no real reason.
struct ReferenceCase {
  const char* name;
  std::size_t length;
  SpectrogramOptions options;
  const char* window;  // as the reference names it
};

// An empty overlap leaves the choice to the layout, which takes an eighth of the segment rounded
// down, so 100 gives 12. A zero nfft is likewise resolved by the layout, and a segment of 50 then
// has 50 / 2 + 1 = 26 bins.
SpectrogramOptions with(std::size_t segment, std::optional<std::size_t> overlap, std::size_t nfft = 0) {
  SpectrogramOptions options;
  options.segment = segment;
  options.overlap = overlap;
  options.nfft = nfft;
  return options;
}

std::vector<ReferenceCase> referenceCases() {
  std::vector<ReferenceCase> cases;
  // The defaults, on a record that leaves a partial last segment, and on one that does not.
  cases.push_back({"Defaults", 1000, SpectrogramOptions{}, "tukey:0.25"});
  // The default step is 224, so 256 + 3 * 224 = 928 samples hold exactly four segments. The 1000
  // samples of the case before also hold four, with 72 left over that no segment may use.
  cases.push_back({"DefaultsWholeSegments", 256 + 3 * 224, SpectrogramOptions{}, "tukey:0.25"});
  cases.push_back({"OneSegment", 256, SpectrogramOptions{}, "tukey:0.25"});
  const std::pair<const char*, WindowSpec> windows[] = {
      {"boxcar", {WindowKind::kBoxcar, 0.0}},
      {"hann", {WindowKind::kHann, 0.0}},
      {"hamming", {WindowKind::kHamming, 0.0}},
      {"blackman", {WindowKind::kBlackman, 0.0}},
      {"blackmanharris", {WindowKind::kBlackmanHarris, 0.0}},
      {"flattop", {WindowKind::kFlattop, 0.0}},
      {"bartlett", {WindowKind::kBartlett, 0.0}},
      {"kaiser:8.6", {WindowKind::kKaiser, 8.6}},
      {"tukey:0.5", {WindowKind::kTukey, 0.5}},
  };
  // The table's name serves as both the trace label and the reference's window argument. With a
  // segment of 100 the step is 88, so 777 samples give eight segments and leave 61 unused.
  for (const auto& [name, spec] : windows) {
    SpectrogramOptions options = with(100, std::nullopt);
    options.window = spec;
    options.samplingFrequency = 48000.0;
    cases.push_back({name, 777, options, name});
  }
  for (const SpectrogramMode mode : {SpectrogramMode::kPsd, SpectrogramMode::kMagnitude}) {
    for (const Scaling scaling : {Scaling::kDensity, Scaling::kSpectrum}) {
      SpectrogramOptions options = with(64, 16);
      options.mode = mode;
      options.scaling = scaling;
      options.samplingFrequency = 250.0;
      const bool psd = mode == SpectrogramMode::kPsd;
      const bool density = scaling == Scaling::kDensity;
      cases.push_back(
          {psd ? (density ? "PsdDensity" : "PsdSpectrum") : (density ? "MagnitudeDensity" : "MagnitudeSpectrum"), 1001,
           options, "tukey:0.25"});
      // An odd transform length has no Nyquist bin: every bin but DC is doubled.
      options.nfft = 99;
      cases.push_back({psd ? (density ? "PsdDensityOddNfft" : "PsdSpectrumOddNfft")
                           : (density ? "MagnitudeDensityOddNfft" : "MagnitudeSpectrumOddNfft"),
                       1001, options, "tukey:0.25"});
    }
  }
  cases.push_back({"OverlapZero", 1000, with(128, 0), "tukey:0.25"});
  // The smallest possible step, one sample: 300 samples give 300 - 32 + 1 = 269 segments.
  cases.push_back({"OverlapSegmentMinusOne", 300, with(32, 31), "tukey:0.25"});
  cases.push_back({"NfftAboveTheSegment", 900, with(100, 10, 256), "tukey:0.25"});
  // The centre of 255 samples is 127.5, so the segment times are not whole samples and an integer
  // division would show.
  cases.push_back({"OddSegmentHalfSampleTimes", 1000, with(255, std::nullopt), "tukey:0.25"});
  SpectrogramOptions none = with(50, 5);
  none.detrend = Detrend::kNone;
  cases.push_back({"DetrendNone", 333, none, "tukey:0.25"});
  SpectrogramOptions linear = with(50, 5);
  linear.detrend = Detrend::kLinear;
  // At 0.1 Hz each sample lasts ten seconds, which exposes a time or density scale that forgets
  // the rate.
  linear.samplingFrequency = 0.1;
  cases.push_back({"DetrendLinearSlowRate", 333, linear, "tukey:0.25"});
  return cases;
}

// Seventeen significant digits bring a double back unchanged when parsed, where std::to_string
// would keep six decimals. 0.1 becomes 0.10000000000000001. The longest result has 24 characters,
// so the buffer has room to spare.
std::string shortest(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string referenceCase(const ReferenceCase& c) {
  // The resolved layout is sent rather than the raw options, so the reference gets explicit
  // lengths and does not apply defaults of its own. An empty overlap on a segment of 255 is sent
  // as noverlap=31.
  const SpectrogramLayout layout = spectrogramLayout(c.options);
  std::string text = "n=" + std::to_string(c.length) + ";fs=" + shortest(c.options.samplingFrequency) +
                     ";window=" + c.window + ";nperseg=" + std::to_string(layout.segment) +
                     ";noverlap=" + std::to_string(layout.overlap) + ";nfft=" + std::to_string(layout.nfft) +
                     ";detrend=" + detrendName(c.options.detrend) + ";scaling=" + scalingName(c.options.scaling) +
                     ";mode=" + spectrogramModeName(c.options.mode);
  return text;
}

// Every case's reference from one run of the interpreter.
TEST(SpectrogramTest, EqualsTheReferenceForEveryCase) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const std::vector<ReferenceCase> cases = referenceCases();
  std::vector<double> input;
  std::vector<std::string> arguments;
  // The records lie end to end in one array, and each argument string carries its own length as n.
  // Both must stay in the order of the cases, because the comparison below finds each record and
  // each reply by adding up sizes.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<double> x = record(cases[i].length, static_cast<unsigned>(i + 1));
    input.insert(input.end(), x.begin(), x.end());
    arguments.push_back(referenceCase(cases[i]));
  }
  const auto theirs = test::scipyReference("spectrograms", input, arguments);
  ASSERT_TRUE(theirs);
  std::size_t at = 0;
  std::size_t start = 0;
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SpectrogramOutcome ours = spectrogram(input.data() + start, c.length, c.options);
    start += c.length;
    ASSERT_TRUE(ours.result) << ours.error;
    const SpectrogramResult& r = *ours.result;
    const std::size_t bins = r.layout.bins();
    const std::size_t segments = r.times.size();
    // The reply is flat: for each case its frequencies, then its times, then its values segment by
    // segment. This check comes before any indexing, so a reply with fewer segments fails here
    // instead of being read past its end.
    ASSERT_LE(at + bins + segments + bins * segments, theirs->size());
    // Times and frequencies exactly as the reference computes them.
    for (std::size_t k = 0; k < bins; ++k) ASSERT_EQ(r.layout.frequencies[k], (*theirs)[at + k]) << k;
    at += bins;
    for (std::size_t s = 0; s < segments; ++s) ASSERT_EQ(r.times[s], (*theirs)[at + s]) << s;
    at += segments;
    // The tolerance is relative to the case's largest value. Bins that detrending leaves near zero
    // hold mostly rounding error, and a tolerance relative to each bin would fail on them. The
    // check that the largest is above zero keeps an all-zero reply from passing.
    double largest = 0.0;
    for (std::size_t i = 0; i < bins * segments; ++i) largest = std::max(largest, std::fabs((*theirs)[at + i]));
    ASSERT_GT(largest, 0.0);
    for (std::size_t i = 0; i < bins * segments; ++i) {
      ASSERT_NEAR(r.values[i], (*theirs)[at + i], 1e-9 * largest) << "segment " << i / bins << " bin " << i % bins;
    }
    at += bins * segments;
    // The end of the last segment. For 1000 samples with the defaults it is 3 * 224 + 256 = 928.
    EXPECT_EQ(r.samplesUsed, (segments - 1) * r.layout.step + r.layout.segment);
  }
  EXPECT_EQ(at, theirs->size());  // every segment of the reference is one of ours
}

TEST(SpectrogramTest, DefaultsAreTheReferences) {
  const SpectrogramLayout layout = spectrogramLayout(SpectrogramOptions{});
  EXPECT_EQ(layout.segment, 256u);
  EXPECT_EQ(layout.overlap, 32u);
  EXPECT_EQ(layout.step, 224u);
  EXPECT_EQ(layout.nfft, 256u);
  EXPECT_EQ(layout.bins(), 129u);
  EXPECT_EQ(layout.window, (WindowSpec{WindowKind::kTukey, 0.25}));
  EXPECT_EQ(layout.detrend, Detrend::kConstant);
  EXPECT_EQ(layout.scaling, Scaling::kDensity);
  EXPECT_EQ(layout.mode, SpectrogramMode::kPsd);
  // Times are segment centres, in seconds. The default rate makes a second equal to a sample, so
  // the first is 256 / 2.
  EXPECT_EQ(segmentTime(layout, 0), 128.0);
  EXPECT_EQ(segmentTime(layout, 3), 128.0 + 3 * 224.0);
  // An eighth of an odd segment, rounded down.
  EXPECT_EQ(spectrogramLayout(with(255, std::nullopt)).overlap, 31u);
  EXPECT_EQ(segmentTime(spectrogramLayout(with(255, std::nullopt)), 1), 127.5 + 224.0);
}

// The instantaneous frequency of a linear chirp from 100 Hz to 1 kHz is the largest bin
// of the segment centred on it, within one bin.
TEST(SpectrogramTest, FollowsAChirp) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const double fs = 8000.0;
  const std::size_t count = 40000;
  const auto chirp = test::scipyReference("chirp", {}, {"8000", std::to_string(count), "100", "1000"});
  ASSERT_TRUE(chirp);
  ASSERT_EQ(chirp->size(), count);
  SpectrogramOptions options;
  options.samplingFrequency = fs;
  const SpectrogramOutcome ours = spectrogram(chirp->data(), count, options);
  ASSERT_TRUE(ours.result) << ours.error;
  const SpectrogramResult& r = *ours.result;
  const std::size_t bins = r.layout.bins();
  // The sweep reaches 1000 Hz at the last sample, not one step after it, hence count - 1.
  const double duration = double(count - 1) / fs;
  // Keeps the loop below from passing on few or no segments. 40000 samples give 178.
  ASSERT_GT(r.times.size(), 100u);
  for (std::size_t s = 0; s < r.times.size(); ++s) {
    // Values are stored one segment after another, so a segment's spectrum is a contiguous run of
    // bins. A bin is 8000 / 256 = 31.25 Hz wide, while the chirp moves less than 6 Hz within one
    // segment, so the peak is well defined.
    const double* spectrum = r.values.data() + s * bins;
    const std::size_t largest = static_cast<std::size_t>(std::max_element(spectrum, spectrum + bins) - spectrum);
    const double expected = 100.0 + (1000.0 - 100.0) * r.times[s] / duration;
    EXPECT_LE(std::fabs(r.layout.frequencies[largest] - expected), r.layout.resolution)
        << "segment " << s << " at " << r.times[s] << " s";
  }
}

// What a stream handed to its sink, joined across batches so that it can be compared with the
// whole-record result in one step.
struct Collected {
  std::vector<double> values;
  std::size_t batches = 0;
  std::size_t nextSegment = 0;
  bool inOrder = true;
};

// The sink keeps a reference to the collector, which must therefore outlive the stream that calls
// it.
SpectrogramSink collector(Collected& into, std::size_t bins) {
  return [&into, bins](const SpectrogramBatch& batch) {
    // A gap, a repeat, a swap or an empty batch each clears the flag, and it stays cleared.
    into.inOrder = into.inOrder && batch.firstSegment == into.nextSegment && batch.count > 0;
    into.nextSegment += batch.count;
    into.values.insert(into.values.end(), batch.values, batch.values + batch.count * bins);
    ++into.batches;
    return true;
  };
}

// However the record is cut into blocks, the batches' size and the threads, the stream
// hands on the reference's values, bit for bit, in the order of the segments.
TEST(SpectrogramTest, StreamEqualsTheWholeRecord) {
  const std::vector<double> x = record(20011, 7);
  struct Case {
    SpectrogramOptions options;
    // Counted in values, not segments: 129 * 5 is five default segments. A size below one segment,
    // such as 1, still yields one segment at a time.
    std::size_t batchValues;
    std::size_t block;
  };
  SpectrogramOptions magnitude = with(100, 60, 128);
  magnitude.mode = SpectrogramMode::kMagnitude;
  const Case cases[] = {
      {SpectrogramOptions{}, 1, 1},            // a batch of one segment, one sample at a time
      {SpectrogramOptions{}, 129 * 5, 1000},   // batches of five, blocks across them
      {SpectrogramOptions{}, 1 << 18, 20011},  // one block, one batch
      {magnitude, 65 * 7, 333},                // overlapping more than half
      {with(50, 0), 26 * 3, 4096},             // no overlap
  };
  for (const int threads : test::kThreadCounts) {
    // A named object, so it lives until the end of this thread count's cases.
    const test::WorkerCount workers(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(test::threadsName(threads) + ", batch " + std::to_string(c.batchValues) + ", block " +
                   std::to_string(c.block));
      const SpectrogramOutcome whole = spectrogram(x.data(), x.size(), c.options);
      ASSERT_TRUE(whole.result);
      Collected collected;
      SpectrogramStream stream(c.options, collector(collected, whole.result->layout.bins()), c.batchValues);
      // The last block is usually short: blocks of 1000 leave 11 samples of the 20011.
      for (std::size_t at = 0; at < x.size(); at += c.block)
        stream.push(x.data() + at, std::min(c.block, x.size() - at));
      const SpectrogramStream::Summary summary = stream.finish();
      EXPECT_EQ(summary.error, "");
      EXPECT_EQ(summary.segments, whole.result->times.size());
      // samples counts all that was pushed, samplesUsed only up to the end of the last segment:
      // here 20011 against 88 * 224 + 256 = 19968 for the default options.
      EXPECT_EQ(summary.samples, x.size());
      EXPECT_EQ(summary.samplesUsed, whole.result->samplesUsed);
      EXPECT_TRUE(collected.inOrder);
      EXPECT_EQ(collected.values, whole.result->values);  // bit for bit
      if (c.batchValues == 1) {
        EXPECT_EQ(collected.batches, summary.segments);
      }
    }
  }
}

// Every batch's parts reach the part sink before the batch reaches the sink, together
// covering it once, each with the values the batch then holds.
TEST(SpectrogramTest, PartsCoverEachBatchBeforeIt) {
  const std::vector<double> x = record(30011, 4);
  for (const int threads : test::kThreadCounts) {
    SCOPED_TRACE(test::threadsName(threads));
    const test::WorkerCount workers(threads);
    // Parts may arrive from several threads at once, so the part sink locks this. The batch sink
    // reads the same vectors without the lock, which relies on the order under test: a batch's
    // parts are done before the batch is handed on. All this state is declared before the stream
    // because both sinks refer to it.
    std::mutex mutex;
    std::vector<std::vector<double>> parts;
    std::vector<std::size_t> firstOf;
    std::size_t partCount = 0;
    bool covered = true;
    const std::size_t bins = 129;
    SpectrogramStream stream(
        SpectrogramOptions{},
        [&](const SpectrogramBatch& batch) {
          // The parts, in their order, are the batch.
          std::vector<double> joined;
          std::size_t segment = batch.firstSegment;
          for (std::size_t i = 0; i < parts.size(); ++i) {
            // Each part must begin where the one before it ended, and the number held must match
            // the number announced. A part that did not arrive is left empty, so its values are
            // missing from the joined run and the comparison below fails.
            covered = covered && firstOf[i] == segment && parts.size() == partCount;
            segment += parts[i].size() / bins;
            joined.insert(joined.end(), parts[i].begin(), parts[i].end());
          }
          covered = covered && segment == batch.firstSegment + batch.count &&
                    joined == std::vector<double>(batch.values, batch.values + batch.count * bins);
          // Emptied for the next batch, so parts of an earlier one cannot stand in for parts that
          // did not arrive.
          parts.clear();
          firstOf.clear();
          return true;
        },
        129 * 100);
    // Set before the first push, so that the first batch is reported in parts too.
    stream.setPartSink([&](const SpectrogramBatch& part, std::size_t index, std::size_t count) {
      const std::lock_guard<std::mutex> lock(mutex);
      // Whichever part comes first makes room for all of them, since index 2 may arrive before
      // index 0.
      if (parts.size() < count) {
        parts.resize(count);
        firstOf.resize(count);
      }
      partCount = count;
      // Copied at once, so the later comparison is with what the part held when it was reported.
      parts[index].assign(part.values, part.values + part.count * bins);
      firstOf[index] = part.firstSegment;
    });
    stream.push(x.data(), x.size());
    EXPECT_EQ(stream.finish().error, "");
    EXPECT_TRUE(covered);
  }
}

TEST(SpectrogramTest, SinkThatStopsEndsTheStream) {
  const std::vector<double> x = record(10000, 3);
  std::size_t batches = 0;
  SpectrogramStream stream(
      SpectrogramOptions{}, [&](const SpectrogramBatch&) { return ++batches < 2; }, 129);
  stream.push(x.data(), x.size());
  const SpectrogramStream::Summary summary = stream.finish();
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(batches, 2u);
}

TEST(SpectrogramTest, RefusesWhatCannotRun) {
  EXPECT_EQ(checkSpectrogram(with(0, std::nullopt)), "the segment length must be at least 1");
  // An overlap equal to the segment would give a step of zero. The last check accepts the nearest
  // legal values: an overlap one below the segment and an nfft equal to it.
  EXPECT_EQ(checkSpectrogram(with(64, 64)), "the overlap must be below the segment length");
  EXPECT_EQ(checkSpectrogram(with(64, 8, 63)), "nfft must be at least the segment length");
  SpectrogramOptions noRate;
  noRate.samplingFrequency = 0.0;
  EXPECT_EQ(checkSpectrogram(noRate), "the sampling frequency must be a positive number");
  EXPECT_EQ(checkSpectrogram(with(64, 63, 64)), std::nullopt);
}

TEST(SpectrogramTest, RefusesARecordShorterThanTheSegment) {
  // One sample short of the default segment of 256, the longest record that must be refused.
  const std::vector<double> x = record(255, 1);
  const SpectrogramOutcome whole = spectrogram(x.data(), x.size(), SpectrogramOptions{});
  EXPECT_FALSE(whole.result);
  EXPECT_EQ(whole.error,
            "the segment of 256 samples is longer than the record of 255 samples; give a shorter --segment");
  std::size_t batches = 0;
  // This sink would let the stream go on, so a count of zero means it was not called, not that it
  // stopped early. The stream reports the shortage from finish(), with the same text as the
  // whole-record call.
  SpectrogramStream stream(SpectrogramOptions{}, [&](const SpectrogramBatch&) { return ++batches > 0; });
  stream.push(x.data(), x.size());
  const SpectrogramStream::Summary summary = stream.finish();
  EXPECT_EQ(summary.error, whole.error);
  EXPECT_EQ(batches, 0u);
  EXPECT_EQ(spectrogram(x.data(), 0, SpectrogramOptions{}).error, "there are no samples");
}

// A record near the top of the double range gives finite powers where they are finite.
TEST(SpectrogramTest, HugeAndTinyRecordsScaleExactly) {
  const std::vector<double> x = record(600, 5);
  std::vector<double> huge(x.size());
  std::vector<double> tiny(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Multiplying by a power of two changes only the exponent of these values, so the scaled
    // records have the same digits as the plain one and the results can be compared for equality.
    huge[i] = std::ldexp(x[i], 600);
    tiny[i] = std::ldexp(x[i], -600);
  }
  for (const SpectrogramMode mode : {SpectrogramMode::kPsd, SpectrogramMode::kMagnitude}) {
    SpectrogramOptions options;
    options.mode = mode;
    // Power grows with the square of the input, magnitude with the input itself. In magnitude mode
    // the expected values stay in range. In PSD mode a factor of 2^1200 or 2^-1200 lies beyond a
    // double, so ldexp gives infinity or zero for ordinary values and the result must do the same,
    // not turn into NaN.
    const int power = mode == SpectrogramMode::kPsd ? 2 : 1;
    const SpectrogramOutcome plain = spectrogram(x.data(), x.size(), options);
    const SpectrogramOutcome big = spectrogram(huge.data(), huge.size(), options);
    const SpectrogramOutcome small = spectrogram(tiny.data(), tiny.size(), options);
    ASSERT_TRUE(plain.result && big.result && small.result);
    for (std::size_t i = 0; i < plain.result->values.size(); ++i) {
      EXPECT_EQ(big.result->values[i], std::ldexp(plain.result->values[i], 600 * power)) << i;
      EXPECT_EQ(small.result->values[i], std::ldexp(plain.result->values[i], -600 * power)) << i;
    }
  }
}

// A weighting multiplies each bin's power by |W(f)|^2 and its magnitude by |W(f)|.
TEST(SpectrogramTest, WeightingScalesEveryBin) {
  const std::vector<double> x = record(3000, 9);
  for (const SpectrogramMode mode : {SpectrogramMode::kPsd, SpectrogramMode::kMagnitude}) {
    SpectrogramOptions options;
    options.samplingFrequency = 48000.0;
    options.mode = mode;
    const SpectrogramOutcome flat = spectrogram(x.data(), x.size(), options);
    options.weighting = Weighting::kA;
    const SpectrogramOutcome weighted = spectrogram(x.data(), x.size(), options);
    ASSERT_TRUE(flat.result && weighted.result);
    const std::vector<double>& f = flat.result->layout.frequencies;
    for (std::size_t i = 0; i < flat.result->values.size(); ++i) {
      // The remainder turns a position in the flat values into its bin: with 129 bins, value 130
      // is bin 1 of the second segment. Both runs differ only in weighting, so the flat run's
      // frequencies serve for both.
      const double power = weightingPowerFactor(Weighting::kA, f[i % f.size()]);
      const double factor = mode == SpectrogramMode::kPsd ? power : std::sqrt(power);
      // Exact equality holds only if the weighting is applied as one multiplication of the
      // finished value, by this same factor.
      ASSERT_EQ(weighted.result->values[i], flat.result->values[i] * factor) << i;
    }
  }
}

TEST(SpectrogramTest, ModeNames) {
  EXPECT_EQ(parseSpectrogramMode("psd"), SpectrogramMode::kPsd);
  EXPECT_EQ(parseSpectrogramMode("magnitude"), SpectrogramMode::kMagnitude);
  // SciPy has a mode of this name, but here it must be refused rather than mapped to one of the
  // two that exist.
  EXPECT_EQ(parseSpectrogramMode("complex"), std::nullopt);
  EXPECT_STREQ(spectrogramModeName(SpectrogramMode::kMagnitude), "magnitude");
}

}  // namespace
}  // namespace tavelo
