/*
 * Checks periodograms and Welch estimates of synthetic records in three ways: against numbers a
 * Python script computes with scipy, against relations a spectrum must satisfy by itself, and one
 * code path against another. The case tables hold options, which go to the estimator directly and
 * to the script as name=value texts, so both sides see the same record and settings. Pushing a
 * record in pieces must give what one call gives, and the periodogram that consumes its record
 * must match the one that keeps it bit for bit. Refusals and failed allocations are expected back
 * as outcomes that carry a message, with a flag telling the two apart. Allocation limits are
 * scoped objects, so records are made before one begins.
 */
#include "spectrum/spectral_density.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/segment_engine.h"
#include "tests/spectrum/scipy_reference.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// A tone between bins on an offset and a slope, with noise: every detrend and window
// changes the numbers.
std::vector<double> record(std::size_t n, unsigned seed) {
  // A fixed seed does more than make runs repeatable: the record's bytes are part of the key under
  // which a reference result is cached, so a record that changed between runs would be computed
  // anew each time.
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> normal(0.0, 0.3);
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i);
    // The tone makes 0.1234567 cycles per sample, so over 1000 samples it falls at bin 123.4567.
    // The slope adds 1.0 over 10000 samples, enough for constant and linear detrending to give
    // different numbers.
    values[i] = 2.5 + 1e-4 * t + std::sin(2.0 * std::numbers::pi * 0.1234567 * t) + normal(generator);
  }
  return values;
}

// One estimate to compare with the reference. The length is that of the record, which may be
// shorter than the segment held in the options. Build cases with periodogramCase or welchCase,
// which derive the name from the settings.
struct SpectralCase {
  std::string name;
  bool welch;
  std::size_t length;
  SpectralOptions options;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name where
// it would otherwise dump the bytes of the struct.
void PrintTo(const SpectralCase& c, std::ostream* os) { *os << c.name; }

std::string cleanName(std::string name) {
  // Test names may hold only letters, digits and underscores, so "kaiser:8.6" becomes
  // "kaiser_8_6". The cast is needed because isalnum is undefined for a negative char.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// The pieces one after the other (GCC 12 warns falsely on chains of + that start with a
// literal).
std::string join(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += part;
  return text;
}

// Zero stands for a setting left at its default and adds nothing to the name, which keeps the
// names of plain cases short.
std::string optionalPart(const char* prefix, std::size_t value) {
  return value ? join({prefix, std::to_string(value)}) : std::string();
}

SpectralCase periodogramCase(std::size_t length, const char* window, Detrend detrend, Scaling scaling,
                             std::size_t nfft = 0, double fs = 1.0) {
  SpectralOptions o = periodogramDefaults();
  // The text must be one that parseWindow accepts, as the spec is taken out without a test.
  o.window = *parseWindow(window).spec;
  o.detrend = detrend;
  o.scaling = scaling;
  o.nfft = nfft;
  o.samplingFrequency = fs;
  // GoogleTest rejects two cases of one suite with the same name, so each setting that tells cases
  // apart has to appear here. The frequency is cut to a whole number, 250.0 giving "_fs250", so
  // two cases that differ only in its fraction would collide.
  const std::string name =
      join({"P", std::to_string(length), "_", window, "_", detrendName(detrend), "_", scalingName(scaling),
            optionalPart("_nfft", nfft), optionalPart("_fs", fs != 1.0 ? std::size_t(fs) : 0)});
  return {cleanName(name), false, length, o};
}

SpectralCase welchCase(std::size_t length, std::size_t segment, std::optional<std::size_t> overlap, Average average,
                       const char* window = "hann", Detrend detrend = Detrend::kConstant,
                       Scaling scaling = Scaling::kDensity, std::size_t nfft = 0, double fs = 1.0) {
  SpectralOptions o = welchDefaults(segment);
  o.window = *parseWindow(window).spec;
  // An empty overlap is passed on as it is, so the estimator's own default gets tested; an
  // explicit 0 means segments that do not overlap.
  o.overlap = overlap;
  o.average = average;
  o.detrend = detrend;
  o.scaling = scaling;
  o.nfft = nfft;
  o.samplingFrequency = fs;
  // An empty overlap is spelled "default" in the name, which keeps it apart from the case with an
  // overlap of 0.
  const std::string name = join({"W", std::to_string(length), "_seg", std::to_string(segment), "_ov",
                                 overlap ? std::to_string(*overlap) : std::string("default"), "_", averageName(average),
                                 "_", window, "_", detrendName(detrend), "_", scalingName(scaling),
                                 optionalPart("_nfft", nfft), optionalPart("_fs", fs != 1.0 ? std::size_t(fs) : 0)});
  return {cleanName(name), true, length, o};
}

// Texts in the form parseWindow reads, with a window's parameter after the colon. The Parseval
// test runs over the same list, so a window added here is covered there too.
const char* const kEveryWindow[] = {"boxcar",  "hann",     "hamming",    "blackman",  "blackmanharris",
                                    "flattop", "bartlett", "kaiser:8.6", "tukey:0.25"};

std::vector<SpectralCase> spectralCases() {
  std::vector<SpectralCase> cases;
  // Every length with the periodogram's defaults and with a hann density.
  for (std::size_t n : {1, 2, 3, 7, 1009, 4096, 10000, 65537, 1048583}) {
    cases.push_back(periodogramCase(n, "boxcar", Detrend::kConstant, Scaling::kDensity));
    // A straight line passes through one or two samples exactly. Linear detrending would leave
    // nothing but rounding there, and a tolerance taken from the largest value would be comparing
    // noise.
    if (n >= 3) cases.push_back(periodogramCase(n, "hann", Detrend::kLinear, Scaling::kSpectrum));
  }
  // Every window with both scalings, on an odd and an even length.
  for (const char* window : kEveryWindow) {
    for (Scaling scaling : {Scaling::kDensity, Scaling::kSpectrum}) {
      // The parity decides the last bin. An even transform ends on the Nyquist frequency, which a
      // one-sided spectrum does not double; an odd one has no such bin, and its last value is
      // doubled like its neighbours.
      cases.push_back(periodogramCase(1009, window, Detrend::kNone, scaling));
      cases.push_back(periodogramCase(4096, window, Detrend::kLinear, scaling, 0, 250.0));
    }
  }
  // Each detrend; nfft above and below the length.
  for (Detrend detrend : {Detrend::kNone, Detrend::kConstant, Detrend::kLinear}) {
    cases.push_back(periodogramCase(10000, "blackman", detrend, Scaling::kDensity));
  }
  // An nfft above the length, 4096 for 1009 samples, pads with zeros. The last of these four cases
  // goes the other way, 3000 for 10000 samples: a periodogram accepts that, while Welch refuses an
  // nfft below its segment.
  cases.push_back(periodogramCase(1009, "hann", Detrend::kConstant, Scaling::kDensity, 4096));
  cases.push_back(periodogramCase(4096, "flattop", Detrend::kLinear, Scaling::kSpectrum, 5000, 1000.0));
  cases.push_back(periodogramCase(7, "hann", Detrend::kNone, Scaling::kDensity, 8));
  cases.push_back(periodogramCase(10000, "hamming", Detrend::kConstant, Scaling::kDensity, 3000));

  // Welch: segment lengths, overlaps and both averages.
  for (Average average : {Average::kMean, Average::kMedian}) {
    for (std::size_t segment : {256, 1000, 4096}) {
      cases.push_back(welchCase(65537, segment, std::nullopt, average));
      cases.push_back(welchCase(65537, segment, 0, average, "hamming", Detrend::kLinear, Scaling::kSpectrum));
      // An overlap one below the segment is the largest allowed and moves one sample at a time:
      // segments of 256 on 10000 samples give 10000 - 255 = 9745 of them.
      cases.push_back(welchCase(10000, segment, segment - 1, average, "blackmanharris", Detrend::kNone));
    }
    // A step of 333 - 100 = 233 does not divide the record: 42 segments end at sample 41 * 233 +
    // 333 = 9886, and the last 114 samples must be left out just as the reference leaves them out.
    cases.push_back(
        welchCase(10000, 333, 100, average, "kaiser:14", Detrend::kConstant, Scaling::kDensity, 0, 48000.0));
    cases.push_back(welchCase(1009, 100, 50, average, "tukey:0.5", Detrend::kLinear, Scaling::kSpectrum, 257));
    cases.push_back(welchCase(4096, 512, 128, average, "flattop", Detrend::kConstant, Scaling::kDensity, 1024));
    cases.push_back(welchCase(1048583, 4096, std::nullopt, average));
  }
  for (const char* window : kEveryWindow) {
    cases.push_back(
        welchCase(10000, 1024, std::nullopt, Average::kMean, window, Detrend::kConstant, Scaling::kSpectrum));
  }
  // Records shorter than the segment: one segment of the record's length.
  cases.push_back(welchCase(1000, 4096, std::nullopt, Average::kMean));
  cases.push_back(welchCase(7, 16, std::nullopt, Average::kMedian, "hann", Detrend::kLinear));
  cases.push_back(welchCase(1, 256, std::nullopt, Average::kMean, "boxcar", Detrend::kNone));
  cases.push_back(welchCase(2, 256, std::nullopt, Average::kMean));
  cases.push_back(
      welchCase(3000, 4096, std::nullopt, Average::kMean, "hann", Detrend::kConstant, Scaling::kDensity, 8192));
  // ... with an overlap given below the record's length, an nfft between the record's
  // length and the segment, and an odd record (the default overlap rounds down).
  cases.push_back(welchCase(1000, 4096, 300, Average::kMean));
  cases.push_back(welchCase(7, 16, 3, Average::kMedian, "hann", Detrend::kLinear));
  cases.push_back(
      welchCase(1000, 4096, std::nullopt, Average::kMean, "flattop", Detrend::kNone, Scaling::kSpectrum, 2048));
  cases.push_back(welchCase(4095, 4096, std::nullopt, Average::kMedian, "blackman"));
  // An odd segment's default overlap, and nfft equal to the segment.
  cases.push_back(welchCase(10000, 255, std::nullopt, Average::kMean));
  cases.push_back(welchCase(10000, 255, std::nullopt, Average::kMedian, "hamming", Detrend::kLinear));
  cases.push_back(
      welchCase(5000, 256, std::nullopt, Average::kMean, "hann", Detrend::kConstant, Scaling::kDensity, 256));
  // Segments of one and two samples.
  cases.push_back(welchCase(100, 1, 0, Average::kMean, "boxcar", Detrend::kNone));
  // A periodic hann window of two points is 0 and 1, so a segment contributes its second sample
  // alone. The 101 samples make 100 segments, an even number, so the median has two middle values
  // to deal with.
  cases.push_back(welchCase(101, 2, 1, Average::kMedian, "hann", Detrend::kNone));
  return cases;
}

// Turns a case into the name=value arguments of the script. An nfft or overlap left at its default
// is not sent at all, so the reference applies its own default and the two rules are compared, not
// just two computations with the same number.
std::vector<std::string> referenceArguments(const SpectralCase& c) {
  const SpectralOptions& o = c.options;
  char fs[32];
  // Seventeen significant digits bring a double back exactly. The frequencies are compared for
  // equality later, which would fail if the script worked from a rounded sampling frequency.
  std::snprintf(fs, sizeof fs, "%.17g", o.samplingFrequency);
  std::vector<std::string> args{join({"fs=", fs}), join({"window=", windowText(o.window)}),
                                join({"detrend=", detrendName(o.detrend)}), join({"scaling=", scalingName(o.scaling)})};
  if (o.nfft != 0) args.push_back(join({"nfft=", std::to_string(o.nfft)}));
  if (c.welch) {
    args.push_back(join({"nperseg=", std::to_string(o.segment)}));
    if (o.overlap) args.push_back(join({"noverlap=", std::to_string(*o.overlap)}));
    args.push_back(join({"average=", averageName(o.average)}));
  }
  return args;
}

class SpectralAgainstScipy : public testing::TestWithParam<SpectralCase> {};

TEST_P(SpectralAgainstScipy, SameFrequenciesAndValues) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const SpectralCase& c = GetParam();
  // The length serves as the seed, so cases of equal length share one record, whatever their
  // options.
  const std::vector<double> x = record(c.length, static_cast<unsigned>(c.length));
  const SpectralOutcome outcome =
      c.welch ? welch(x.data(), x.size(), c.options) : periodogram(x.data(), x.size(), c.options);
  ASSERT_TRUE(outcome.result) << outcome.error;
  const SpectralResult& r = *outcome.result;
  const auto theirs = test::scipyReference(c.welch ? "welch" : "periodogram", x, referenceArguments(c));
  ASSERT_TRUE(theirs);
  // The script writes one array: first the frequencies, then the values, both as long as our
  // result. This must hold before the loops below index the second half.
  ASSERT_EQ(theirs->size(), 2 * r.values.size());
  ASSERT_EQ(r.frequencies.size(), r.values.size());
  const std::size_t bins = r.values.size();
  // The tolerance is relative to the largest reference value because a bin near zero holds mostly
  // rounding error and has no meaningful relative error of its own. Where the reference is zero in
  // each bin, as for one sample with its mean removed, the tolerance is zero too and the values
  // must be equal.
  double largest = 0.0;
  for (std::size_t k = 0; k < bins; ++k) largest = std::max(largest, std::fabs((*theirs)[bins + k]));
  for (std::size_t k = 0; k < bins; ++k) {
    // Frequencies must be equal to the last bit, so the way they are computed from the bin number
    // has to round as the reference does.
    EXPECT_EQ(r.frequencies[k], (*theirs)[k]) << k;
    EXPECT_NEAR(r.values[k], (*theirs)[bins + k], 1e-9 * largest) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpectralAgainstScipy, testing::ValuesIn(spectralCases()),
                         [](const testing::TestParamInfo<SpectralCase>& info) { return info.param.name; });

// ---- Parseval, the description, streaming and errors --------------------------------

class ParsevalEveryWindow : public testing::TestWithParam<const char*> {};

// Energy seen in the spectrum must equal energy in the windowed samples, whatever the window,
// scaling or padding. This needs no Python, so it still guards the normalisation where scipy is
// not installed.
TEST_P(ParsevalEveryWindow, IntegralIsTheWindowedMeanSquare) {
  const std::vector<double> x = record(10007, 5);
  for (Scaling scaling : {Scaling::kDensity, Scaling::kSpectrum}) {
    for (std::size_t nfft : {std::size_t{0}, std::size_t{16384}}) {
      SpectralOptions o = periodogramDefaults();
      o.window = *parseWindow(GetParam()).spec;
      o.scaling = scaling;
      o.nfft = nfft;
      o.samplingFrequency = 48000.0;
      const SpectralOutcome p = periodogram(x.data(), x.size(), o);
      ASSERT_TRUE(p.result);
      EXPECT_NEAR(p.result->parsevalIntegral, p.result->parsevalMeanSquare, 1e-9 * p.result->parsevalMeanSquare)
          << scalingName(scaling) << " " << nfft;
      // The same options now serve Welch, with only the segment added. Both nfft values remain
      // valid for it: 0 follows the segment, and 16384 exceeds 1000.
      o.segment = 1000;
      const SpectralOutcome w = welch(x.data(), x.size(), o);
      ASSERT_TRUE(w.result);
      EXPECT_NEAR(w.result->parsevalIntegral, w.result->parsevalMeanSquare, 1e-9 * w.result->parsevalMeanSquare);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ParsevalEveryWindow, testing::ValuesIn(kEveryWindow),
                         [](const testing::TestParamInfo<const char*>& info) { return cleanName(info.param); });

TEST(SpectralDescription, SaysWhatWasComputed) {
  const std::vector<double> x = record(10000, 9);
  SpectralOptions o = welchDefaults(1000);
  o.overlap = 250;
  o.nfft = 2048;
  o.samplingFrequency = 500.0;
  const SpectralOutcome w = welch(x.data(), x.size(), o);
  ASSERT_TRUE(w.result);
  const SpectralResult& r = *w.result;
  EXPECT_TRUE(r.welch);
  EXPECT_EQ(r.segmentLength, 1000u);
  EXPECT_EQ(r.overlap, 250u);
  // The step is 1000 - 250 = 750, so this is 9750 / 750 = 13 segments. The next line then gives 12
  // * 750 + 1000 = 10000, the whole record.
  EXPECT_EQ(r.segments, (10000u - 250u) / 750u);
  EXPECT_EQ(r.samplesUsed, (r.segments - 1) * 750u + 1000u);
  EXPECT_EQ(r.nfft, 2048u);
  // A real transform of 2048 points has 2048 / 2 + 1 = 1025 one-sided bins, and the last lies at
  // half the sampling frequency.
  EXPECT_EQ(r.values.size(), 1025u);
  EXPECT_DOUBLE_EQ(r.resolution, 500.0 / 2048.0);
  EXPECT_EQ(r.frequencies.back(), 250.0);
  // Hann's equivalent noise bandwidth is 1.5 bins of the segment's own length.
  EXPECT_NEAR(r.noiseBandwidth, 1.5 * 500.0 / 1000.0, 1e-12);

  const SpectralOutcome p = periodogram(x.data(), x.size(), periodogramDefaults());
  ASSERT_TRUE(p.result);
  EXPECT_FALSE(p.result->welch);
  EXPECT_EQ(p.result->segments, 1u);
  EXPECT_EQ(p.result->samplesUsed, 10000u);
  // A boxcar's noise bandwidth is one bin of the record, 1 / 10000 at a sampling frequency of 1.
  EXPECT_DOUBLE_EQ(p.result->noiseBandwidth, 1.0 / 10000.0);
}

TEST(WelchStreaming, BlocksOfAnySizeGiveTheSameBits) {
  const std::vector<double> x = record(200003, 21);
  for (Average average : {Average::kMean, Average::kMedian}) {
    SpectralOptions o = welchDefaults(4096);
    o.average = average;
    const SpectralOutcome whole = welch(x.data(), x.size(), o);
    ASSERT_TRUE(whole.result);
    WelchStream stream(o);
    std::mt19937 generator(4);
    // With segments of 4096 and a step of 2048, sizes from 0 to 9000 give empty pushes, pushes
    // that complete no segment and pushes that complete several at once. An empty one leaves the
    // position unchanged and the loop draws again.
    std::uniform_int_distribution<std::size_t> size(0, 9000);
    std::size_t at = 0;
    while (at < x.size()) {
      const std::size_t take = std::min(size(generator), x.size() - at);
      stream.push(x.data() + at, take);
      at += take;
    }
    const SpectralOutcome blocks = stream.finish();
    ASSERT_TRUE(blocks.result);
    // Equality of the vectors is exact. Floating-point addition depends on its order, so the
    // stream has to combine segments in the same order however the samples arrive; parallel or
    // batched work keyed to push boundaries would fail here.
    EXPECT_EQ(blocks.result->values, whole.result->values);
    EXPECT_EQ(blocks.result->segments, whole.result->segments);
  }
}

// Options that are wrong whatever the record, so they can be refused before any sample arrives.
struct BadOptions {
  const char* name;
  std::size_t segment;
  std::optional<std::size_t> overlap;
  std::size_t nfft;
  double fs;
};

class WelchRefuses : public testing::TestWithParam<BadOptions> {};

TEST_P(WelchRefuses, WithOneMessage) {
  const BadOptions& c = GetParam();
  SpectralOptions o = welchDefaults(c.segment);
  o.overlap = c.overlap;
  o.nfft = c.nfft;
  o.samplingFrequency = c.fs;
  // The check needs only the options. Its message must be the very one welch() returns below, so a
  // caller that checks first and one that just runs report the same thing.
  const std::optional<std::string> error = WelchStream::check(o);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->empty());
  const std::vector<double> x = record(5000, 1);
  const SpectralOutcome outcome = welch(x.data(), x.size(), o);
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(outcome.error, *error);
}

// An overlap equal to the segment would make the step zero and the segments would never advance.
// NaN has its own row because every ordered comparison with it is false, so a test for "zero or
// below" alone would let it pass.
INSTANTIATE_TEST_SUITE_P(Options, WelchRefuses,
                         testing::Values(BadOptions{"SegmentZero", 0, std::nullopt, 0, 1.0},
                                         BadOptions{"OverlapEqualsSegment", 256, 256, 0, 1.0},
                                         BadOptions{"OverlapAboveSegment", 256, 1000, 0, 1.0},
                                         BadOptions{"FrequencyZero", 256, std::nullopt, 0, 0.0},
                                         BadOptions{"FrequencyNegative", 256, std::nullopt, 0, -5.0},
                                         BadOptions{"FrequencyNan", 256, std::nullopt, 0, NAN}),
                         test::RowName());

TEST(SpectralRefuses, EmptyRecordsAndAShortRecordAgainstItsOverlap) {
  SpectralOptions o = welchDefaults(256);
  // The options themselves are valid, so the refusals that follow come from the record.
  EXPECT_TRUE(WelchStream::check(o) == std::nullopt);
  EXPECT_FALSE(welch(nullptr, 0, o).result);
  EXPECT_FALSE(periodogram(nullptr, 0, periodogramDefaults()).result);
  // The record of 100 samples becomes the one segment; an overlap of 200 cannot stay.
  o.overlap = 200;
  const std::vector<double> x = record(100, 2);
  const SpectralOutcome outcome = welch(x.data(), x.size(), o);
  EXPECT_FALSE(outcome.result);
  // An overlap of 200 is fine for the 256 asked for and passes the options check; it becomes wrong
  // only once the record is known to end at 100 samples.
  EXPECT_EQ(outcome.error, "the overlap must be below the record's length");
  EXPECT_FALSE(outcome.noMemory);
}

// What the segment used and the overlap used are, and when nfft is too short, on records
// shorter and longer than the segment, by the reference's rules: a segment longer than the
// record becomes the record's length, the overlap unless given is half the segment used
// (rounded down), a given overlap and nfft are checked against the segment used.
struct UsedCase {
  // The first columns are what the caller asks for, the last three what the result must report. An
  // nfft of 0 asks for the length of the segment used.
  const char* name;
  std::size_t length;
  std::size_t segment;
  std::optional<std::size_t> overlap;
  std::size_t nfft;
  std::size_t segmentUsed;  // 0: refused
  std::size_t overlapUsed;
  std::size_t segments;
};

class WelchSegmentUsed : public testing::TestWithParam<UsedCase> {};

TEST_P(WelchSegmentUsed, AsTheReferenceChoosesIt) {
  const UsedCase& c = GetParam();
  SpectralOptions o = welchDefaults(c.segment);
  o.overlap = c.overlap;
  o.nfft = c.nfft;
  const std::vector<double> x = record(c.length, 3);
  const SpectralOutcome outcome = welch(x.data(), x.size(), o);
  if (c.segmentUsed == 0) {
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.error.empty());
    // A refusal must not look like a shortage of memory, since trying again with more memory would
    // not help.
    EXPECT_FALSE(outcome.noMemory);
    return;
  }
  ASSERT_TRUE(outcome.result) << outcome.error;
  EXPECT_EQ(outcome.result->segmentLength, c.segmentUsed);
  EXPECT_EQ(outcome.result->overlap, c.overlapUsed);
  EXPECT_EQ(outcome.result->segments, c.segments);
  EXPECT_EQ(outcome.result->nfft, c.nfft ? c.nfft : c.segmentUsed);
}

// The default overlap is halved after the segment is cut: 999 samples against a segment of
// 100000000 give 499. An nfft of 2048 is below the 4096 asked for yet accepted, because the
// segment used is 1000. For the odd segment of 255 the overlap is 127 and the step 128, so 9873 /
// 128 gives 77 segments.
INSTANTIATE_TEST_SUITE_P(
    Cases, WelchSegmentUsed,
    testing::Values(UsedCase{"ShortDefaultOverlap", 1000, 4096, std::nullopt, 0, 1000, 500, 1},
                    UsedCase{"ShortOddDefaultOverlap", 999, 100000000, std::nullopt, 0, 999, 499, 1},
                    UsedCase{"ShortHalfTheSegment", 1000, 2048, std::nullopt, 0, 1000, 500, 1},
                    UsedCase{"ShortGivenOverlap", 1000, 4096, 999, 0, 1000, 999, 1},
                    UsedCase{"ShortGivenOverlapTooLong", 1000, 4096, 1000, 0, 0, 0, 0},
                    UsedCase{"ShortNfftBetween", 1000, 4096, std::nullopt, 2048, 1000, 500, 1},
                    UsedCase{"ShortNfftEqual", 1000, 4096, std::nullopt, 1000, 1000, 500, 1},
                    UsedCase{"ShortNfftBelowTheRecord", 1000, 4096, std::nullopt, 999, 0, 0, 0},
                    UsedCase{"OneSample", 1, 256, std::nullopt, 0, 1, 0, 1},
                    UsedCase{"ExactlyOneSegment", 256, 256, std::nullopt, 256, 256, 128, 1},
                    UsedCase{"OddSegment", 10000, 255, std::nullopt, 0, 255, 127, (10000 - 127) / 128},
                    UsedCase{"NfftEqualsSegment", 5000, 256, std::nullopt, 256, 256, 128, (5000 - 128) / 128},
                    UsedCase{"NfftBelowTheSegment", 5000, 256, std::nullopt, 255, 0, 0, 0},
                    UsedCase{"NfftBelowTheSegmentOnAPartialBatch", 300, 256, std::nullopt, 255, 0, 0, 0}),
    test::RowName());

// Welch through WelchStream fed in uneven pushes against the reference's numbers
// directly, not against welch(), which is itself one WelchStream.
TEST(WelchStreamAgainstScipy, UnevenPushes) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  // The cases cover an even and an odd segment, a record that ends before its first segment is
  // full, and segments without overlap padded from 256 to 300. In the last, 273 segments use 69888
  // samples and 113 are left over.
  for (const SpectralCase& c :
       {welchCase(20011, 1000, std::nullopt, Average::kMean), welchCase(20011, 777, 500, Average::kMedian, "flattop"),
        welchCase(3001, 4096, std::nullopt, Average::kMedian, "blackman", Detrend::kLinear, Scaling::kSpectrum),
        welchCase(70001, 256, 0, Average::kMean, "boxcar", Detrend::kNone, Scaling::kDensity, 300, 50.0)}) {
    const std::vector<double> x = record(c.length, 17);
    WelchStream stream(c.options);
    // Pushes of 0, 1 and a few thousand samples, cutting segments anywhere.
    std::mt19937 generator(5);
    std::uniform_int_distribution<std::size_t> size(0, 3000);
    std::size_t at = 0;
    for (int i = 0; at < x.size(); ++i) {
      // Each third push is a tiny one, alternating between 0 samples (i = 0, 6, 12) and 1 sample
      // (i = 3, 9, 15); the others are random. The minimum keeps the last push inside the record.
      const std::size_t take = std::min(i % 3 == 0 ? i % 2 : size(generator), x.size() - at);
      stream.push(x.data() + at, take);
      at += take;
    }
    const SpectralOutcome outcome = stream.finish();
    ASSERT_TRUE(outcome.result) << c.name << ": " << outcome.error;
    const SpectralResult& r = *outcome.result;
    const auto theirs = test::scipyReference("welch", x, referenceArguments(c));
    ASSERT_TRUE(theirs);
    const std::size_t bins = r.values.size();
    ASSERT_EQ(theirs->size(), 2 * bins) << c.name;
    double largest = 0.0;
    for (std::size_t k = 0; k < bins; ++k) largest = std::max(largest, std::fabs((*theirs)[bins + k]));
    for (std::size_t k = 0; k < bins; ++k) {
      EXPECT_EQ(r.frequencies[k], (*theirs)[k]) << c.name << " " << k;
      EXPECT_NEAR(r.values[k], (*theirs)[bins + k], 1e-9 * largest) << c.name << " " << k;
    }
  }
}

// Records whose magnitudes lie far from 1: every value is the ordinary record's scaled by
// the square of the factor, none infinite, and the Parseval relation holds.
struct ScaledCase {
  const char* name;
  int exponent;  // the record is the ordinary one times 2^exponent
  bool welch;
  Scaling scaling;
  Detrend detrend;
};

class FarFromOne : public testing::TestWithParam<ScaledCase> {};

TEST_P(FarFromOne, ScaledByTheSquareAndFinite) {
  const ScaledCase& c = GetParam();
  std::vector<double> x = record(4096, 12);
  // The factor raises every power by 2.25, part of what brings the case at 2^511 so close to the
  // largest double.
  for (double& value : x) value *= 1.5;
  std::vector<double> scaled(x.size());
  // Scaling by a power of two changes only the exponent and keeps the digits, so the two records
  // carry the same rounding and their spectra can be held to a tolerance as tight as 1e-12.
  for (std::size_t i = 0; i < x.size(); ++i) scaled[i] = std::ldexp(x[i], c.exponent);
  SpectralOptions o = c.welch ? welchDefaults(1024) : periodogramDefaults();
  o.window = WindowSpec{WindowKind::kHann, 0.0};
  o.scaling = c.scaling;
  o.detrend = c.detrend;
  o.samplingFrequency = 1e6;
  const SpectralOutcome ordinary = c.welch ? welch(x.data(), x.size(), o) : periodogram(x.data(), x.size(), o);
  const SpectralOutcome far =
      c.welch ? welch(scaled.data(), scaled.size(), o) : periodogram(scaled.data(), scaled.size(), o);
  ASSERT_TRUE(ordinary.result && far.result);
  const std::vector<double>& mine = ordinary.result->values;
  const std::vector<double>& theirs = far.result->values;
  ASSERT_EQ(mine.size(), theirs.size());
  const double largest = *std::max_element(mine.begin(), mine.end());
  for (std::size_t k = 0; k < mine.size(); ++k) {
    ASSERT_TRUE(std::isfinite(theirs[k])) << k;
    // Powers grow with the square, so a record scaled by 2^510 is brought back by 2^-1020. The far
    // values are scaled down, never the ordinary ones up, which keeps the comparison itself from
    // overflowing.
    EXPECT_NEAR(std::ldexp(theirs[k], -2 * c.exponent), mine[k], 1e-12 * largest) << k;
  }
  const SpectralResult& r = *far.result;
  ASSERT_TRUE(std::isfinite(r.parsevalIntegral) && std::isfinite(r.parsevalMeanSquare));
  // Without this, a mean square that had underflowed to zero would satisfy the relation below as 0
  // = 0.
  EXPECT_GT(r.parsevalMeanSquare, 0.0);
  EXPECT_NEAR(r.parsevalIntegral, r.parsevalMeanSquare, 1e-9 * r.parsevalMeanSquare);
}

// At 511 the squares carry a factor of 2^1022, and Welch averages (4096 - 512) / 512 = 7 segments,
// so adding them before dividing would overflow. At -480 the factor is 2^-960, still above the
// smallest normal double, 2^-1022, so no digits are lost to underflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, FarFromOne,
    testing::Values(ScaledCase{"PeriodogramDensity", 510, false, Scaling::kDensity, Detrend::kLinear},
                    ScaledCase{"PeriodogramSpectrumNoDetrend", 500, false, Scaling::kSpectrum, Detrend::kNone},
                    ScaledCase{"WelchDensity", 510, true, Scaling::kDensity, Detrend::kConstant},
                    ScaledCase{"WelchSpectrum", 505, true, Scaling::kSpectrum, Detrend::kLinear},
                    // Each segment's power at the tone is a third of the largest double:
                    // its mean is finite, the sum of the seven is not.
                    ScaledCase{"WelchNearTheTop", 511, true, Scaling::kSpectrum, Detrend::kConstant},
                    ScaledCase{"Tiny", -480, false, Scaling::kSpectrum, Detrend::kConstant},
                    ScaledCase{"TinyWelch", -480, true, Scaling::kSpectrum, Detrend::kConstant}),
    test::RowName());

// Memory that cannot be had, in the plan, in a huge nfft, and inside the median's tasks
// on the worker threads: the outcome says so and nothing is thrown.
struct MemoryCase {
  const char* name;
  std::size_t length;
  std::size_t segment;  // 0: the periodogram
  std::optional<std::size_t> overlap;
  std::size_t nfft;
  Average average;
  std::size_t limit;  // the largest block that can be had, in bytes
};

class OutOfMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemory, IsTheOutcomeNeverAThrow) {
  const MemoryCase& c = GetParam();
  // The record is made before the limit starts, so the allocation that fails belongs to the
  // estimate and not to the test.
  const std::vector<double> x = record(c.length, 4);
  SpectralOptions o = c.segment ? welchDefaults(c.segment) : periodogramDefaults();
  o.nfft = c.nfft;
  o.overlap = c.overlap;
  o.average = c.average;
  // The same call runs twice, under the limit and after it, so a success the second time shows
  // that memory alone caused the failure.
  const auto estimate = [&] { return c.segment ? welch(x.data(), x.size(), o) : periodogram(x.data(), x.size(), o); };
  {
    // The limit lasts as long as this object, hence the extra block: the expectations inside still
    // run under it, the second estimate does not.
    const test::AllocationLimit limit(c.limit);
    const SpectralOutcome outcome = estimate();
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.noMemory);
    EXPECT_FALSE(outcome.error.empty());
  }
  // The cases with an nfft of 10^9 are not repeated without the limit, as a single array of that
  // many doubles takes 8 GB.
  if (c.nfft < (std::size_t{1} << 24)) {
    const SpectralOutcome outcome = estimate();
    EXPECT_TRUE(outcome.result) << outcome.error;
  }
}

// Each limit sits below one block the estimate needs: 2^20 doubles take 8 MiB against 1 MiB, and a
// segment of 2^16 doubles takes 512 KiB against 256 KiB. A change that splits such a block into
// smaller ones would make the estimate succeed and the case fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfMemory,
    testing::Values(MemoryCase{"PeriodogramPlan", 1000, 0, std::nullopt, std::size_t{1} << 20, Average::kMean, 1 << 20},
                    MemoryCase{"PeriodogramNfftBillion", 1000, 0, std::nullopt, 1000000000, Average::kMean, 64 << 20},
                    MemoryCase{"WelchNfftBillion", 1000, 100, std::nullopt, 1000000000, Average::kMean, 64 << 20},
                    MemoryCase{"WelchPlan", 100000, 1 << 16, std::nullopt, 0, Average::kMean, 256 << 10},
                    // Each median task holds 16 bins of 4969 segments: 636 kB.
                    MemoryCase{"MedianInTheWorkers", 5000, 32, 31, 0, Average::kMedian, 256 << 10}),
    test::RowName());

// A segment far longer than the record costs what the record's length needs: under a
// limit of 256 kB per block, a segment of 10^8 or 2^31 - 1 samples on 1000 samples runs
// as one segment of 1000, streamed in pieces too.
TEST(WelchMemory, SizedByTheSegmentUsed) {
  const std::vector<double> x = record(1000, 8);
  for (std::size_t segment : {std::size_t{100000000}, std::size_t{2147483647}}) {
    SpectralOptions o = welchDefaults(segment);
    // Computed before the limit, with the default options, as the result to compare with.
    const SpectralOutcome whole = welch(x.data(), x.size(), o);
    ASSERT_TRUE(whole.result) << whole.error;
    // Covers both averages below, including the construction of each stream. Room for 10^8 doubles
    // would be 800 MB, so a stream that reserved its segment in advance would fail at once.
    const test::AllocationLimit limit(256 << 10);
    for (Average average : {Average::kMean, Average::kMedian}) {
      o.average = average;
      WelchStream stream(o);
      // The pushes are 300, 300, 300 and 100 samples, so the stream has to learn from finish()
      // that its segment will never fill.
      for (std::size_t at = 0; at < x.size(); at += 300)
        stream.push(x.data() + at, std::min<std::size_t>(300, x.size() - at));
      const SpectralOutcome outcome = stream.finish();
      ASSERT_TRUE(outcome.result) << outcome.error;
      EXPECT_EQ(outcome.result->segmentLength, 1000u);
      EXPECT_EQ(outcome.result->overlap, 500u);
      // The whole result was made with the default average, so its values are comparable with the
      // mean alone.
      if (average == Average::kMean) {
        EXPECT_EQ(outcome.result->values, whole.result->values);
      }
    }
  }
}

TEST(WelchMedian, RefusesBeyondItsLimitAndTheMeanRuns) {
  // 1000 segments of 16 at half overlap hold 9000 values.
  const std::vector<double> x = record(8008, 6);
  // The step is 8, so 8008 samples give 8000 / 8 = 1000 segments, each with 16 / 2 + 1 = 9 bins.
  SpectralOptions o = welchDefaults(16);
  o.average = Average::kMedian;
  o.medianValueLimit = 8999;
  // One push of the whole record and many of 7 samples, less than one step: the limit must hold
  // whether the segments come all together or one by one.
  for (std::size_t block : {std::size_t{8008}, std::size_t{7}}) {
    WelchStream stream(o);
    for (std::size_t at = 0; at < x.size(); at += block) stream.push(x.data() + at, std::min(block, x.size() - at));
    const SpectralOutcome outcome = stream.finish();
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, kMedianTooLarge);
    EXPECT_FALSE(outcome.noMemory);
  }
  // The limit is inclusive: 9000 values are accepted where 8999 refused them.
  o.medianValueLimit = 9000;
  const SpectralOutcome atTheLimit = welch(x.data(), x.size(), o);
  ASSERT_TRUE(atTheLimit.result) << atTheLimit.error;
  EXPECT_EQ(atTheLimit.result->segments, 1000u);
  // The mean does not keep a value per segment, so even a limit of 0 must not stop it.
  o.medianValueLimit = 0;
  o.average = Average::kMean;
  EXPECT_TRUE(welch(x.data(), x.size(), o).result);
  // Keeps the default limit from being lowered too far: 2^25 values are 256 MiB of doubles.
  EXPECT_GE(kMedianValueLimit, std::size_t{1} << 25);
}

TEST(SpectralNames, ParseBack) {
  // The names are also what referenceArguments sends to the script, so renaming one changes the
  // script's input as well as what parses here.
  for (Scaling s : {Scaling::kDensity, Scaling::kSpectrum}) EXPECT_EQ(parseScaling(scalingName(s)), s);
  for (Average a : {Average::kMean, Average::kMedian}) EXPECT_EQ(parseAverage(averageName(a)), a);
  EXPECT_FALSE(parseScaling("power"));
  EXPECT_FALSE(parseAverage("mode"));
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

using test::PrintTo;

// Stricter than ==, which takes 0.0 and -0.0 as equal, and it also accepts two NaNs of the same
// pattern, which == would not.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Everything the file and the peaks read of a result, bit for bit.
void expectSameResult(const SpectralResult& got, const SpectralResult& want, const std::string& where) {
  // The sizes are asserted first because the loop indexes both results by the length of one. A
  // failed assertion leaves only this helper; the calling test goes on with its next length.
  ASSERT_EQ(got.values.size(), want.values.size()) << where;
  ASSERT_EQ(got.frequencies.size(), want.frequencies.size()) << where;
  for (std::size_t k = 0; k < want.values.size(); ++k) {
    ASSERT_TRUE(sameBits(got.values[k], want.values[k])) << where << " bin " << k;
    ASSERT_TRUE(sameBits(got.frequencies[k], want.frequencies[k])) << where << " bin " << k;
  }
  EXPECT_TRUE(sameBits(got.parsevalIntegral, want.parsevalIntegral)) << where;
  EXPECT_TRUE(sameBits(got.parsevalMeanSquare, want.parsevalMeanSquare)) << where;
  EXPECT_TRUE(sameBits(got.noiseBandwidth, want.noiseBandwidth)) << where;
  EXPECT_TRUE(sameBits(got.resolution, want.resolution)) << where;
  EXPECT_EQ(got.nfft, want.nfft) << where;
  EXPECT_EQ(got.samplesUsed, want.samplesUsed) << where;
  EXPECT_EQ(got.segmentLength, want.segmentLength) << where;
}

// The settings are crossed with every length in the test below, so one nfft can pad some records
// and cut others: 100 pads those up to 31 samples and cuts those from 127 on.
struct InPlaceCase {
  const char* name;
  WindowSpec window;
  Detrend detrend;
  Scaling scaling;
  std::size_t nfft;  // 0: the record's length
  int exponent;      // the record scaled by 2^exponent
};

class PeriodogramInPlace : public testing::TestWithParam<InPlaceCase> {};

// The periodogram that uses its record up against the one that keeps it (the plain
// path: a copy of the record, a transform with its own output), over lengths of every
// transform path: 1, 2, 3, primes, 2 x prime (a chirp-z half), powers of two and their
// neighbours, a long one split in two.
TEST_P(PeriodogramInPlace, EqualsThePeriodogramThatKeepsItsRecord) {
  const InPlaceCase& c = GetParam();
  for (const std::size_t n :
       {1u, 2u, 3u, 4u, 5u, 7u, 31u, 127u, 255u, 256u, 257u, 1000u, 4099u, 8198u, 65535u, 65536u, 65537u, 262144u}) {
    std::vector<double> x = record(n, static_cast<unsigned>(n));
    for (double& v : x) v = std::ldexp(v, c.exponent);
    SpectralOptions o = periodogramDefaults();
    o.window = c.window;
    o.detrend = c.detrend;
    o.scaling = c.scaling;
    o.nfft = c.nfft;
    o.samplingFrequency = 2000.0;
    // The version that keeps its record goes first, and the other gets a copy, since it consumes
    // what it is given.
    const SpectralOutcome kept = periodogram(x.data(), x.size(), o);
    std::vector<double> used = x;
    const SpectralOutcome inPlace = periodogramInPlace(used, o);
    ASSERT_TRUE(kept.result && inPlace.result) << kept.error << inPlace.error;
    // Capacity and not size is checked: clear() would leave the vector empty yet still holding its
    // memory, and the point of this version is to hold no second buffer's worth.
    EXPECT_EQ(used.capacity(), 0u) << n;
    expectSameResult(*inPlace.result, *kept.result, std::string(c.name) + " n " + std::to_string(n));
  }
}

// 300000 exceeds the longest record, 262144, so that case pads throughout. At exponents of 600 and
// -600 the squares change by 2^1200 and 2^-1200, outside a double's range, and the two versions
// must still agree in every bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodogramInPlace,
    testing::Values(InPlaceCase{"Boxcar", {}, Detrend::kConstant, Scaling::kDensity, 0, 0},
                    InPlaceCase{"HannLinear", {WindowKind::kHann, 0.0}, Detrend::kLinear, Scaling::kDensity, 0, 0},
                    InPlaceCase{"KaiserSpectrum", {WindowKind::kKaiser, 8.6}, Detrend::kNone, Scaling::kSpectrum, 0, 0},
                    InPlaceCase{"CutToNfft", {WindowKind::kTukey, 0.25}, Detrend::kConstant, Scaling::kDensity, 100, 0},
                    InPlaceCase{"PaddedToNfft", {}, Detrend::kLinear, Scaling::kSpectrum, 300000, 0},
                    InPlaceCase{"OddNfft", {WindowKind::kHamming, 0.0}, Detrend::kConstant, Scaling::kDensity, 1001, 0},
                    InPlaceCase{"FarAboveOne", {}, Detrend::kConstant, Scaling::kDensity, 0, 600},
                    InPlaceCase{"FarBelowOne", {WindowKind::kHann, 0.0}, Detrend::kNone, Scaling::kSpectrum, 0, -600}),
    test::RowName());

// The boxcar multiplies by no window at all: its result is that of a window of ones made
// and multiplied (tukey with alpha 0), values, sums and Parseval numbers alike.
TEST(PeriodogramInPlace, BoxcarIsAWindowOfOnes) {
  for (const std::size_t n : {1u, 2u, 17u, 4096u, 100003u}) {
    std::vector<double> x = record(n, static_cast<unsigned>(n) + 1);
    // A negative zero times 1.0 stays a negative zero, so leaving out the multiplication must not
    // change even the sign of a zero.
    x[0] = -0.0;
    SpectralOptions boxcar = periodogramDefaults();
    SpectralOptions ones = boxcar;
    ones.window = WindowSpec{WindowKind::kTukey, 0.0};
    // Each call uses up its record, so each needs a copy of its own.
    std::vector<double> a = x;
    std::vector<double> b = x;
    const SpectralOutcome plain = periodogramInPlace(a, boxcar);
    const SpectralOutcome windowed = periodogramInPlace(b, ones);
    ASSERT_TRUE(plain.result && windowed.result);
    expectSameResult(*plain.result, *windowed.result, "n " + std::to_string(n));
  }
}

// Refusals and memory that cannot be had, as periodogram() reports them; the record is
// left empty when memory ran out.
TEST(PeriodogramInPlace, RefusesAndRunsOutOfMemoryAsThePeriodogram) {
  std::vector<double> none;
  EXPECT_EQ(periodogramInPlace(none, periodogramDefaults()).error, "there are no samples");
  std::vector<double> some(10, 1.0);
  SpectralOptions badFrequency = periodogramDefaults();
  badFrequency.samplingFrequency = 0.0;
  const SpectralOutcome refused = periodogramInPlace(some, badFrequency);
  EXPECT_FALSE(refused.result);
  EXPECT_FALSE(refused.noMemory);
  // This reads the record after the first call refused it, so it counts on a refusal leaving the
  // ten samples in place, unlike a shortage of memory, which empties the record.
  EXPECT_EQ(refused.error, periodogram(some.data(), some.size(), badFrequency).error);
  for (const std::size_t nfft : {std::size_t{0}, std::size_t{1000000000}}) {
    // With nfft 0 the record itself is the large part, 800000 bytes against a limit of 512 KiB; in
    // the other round the record is small and the transform of 10^9 points is what cannot be had.
    std::vector<double> x = record(nfft == 0 ? 100000 : 1000, 2);
    SpectralOptions o = periodogramDefaults();
    o.nfft = nfft;
    // Declared outside the block so that the result outlives the limit and the expectations run
    // with normal memory.
    SpectralOutcome outcome;
    {
      const test::AllocationLimit limit(nfft == 0 ? 512 << 10 : 64 << 20);
      outcome = periodogramInPlace(x, o);
    }
    EXPECT_FALSE(outcome.result) << nfft;
    EXPECT_TRUE(outcome.noMemory) << nfft;
    EXPECT_EQ(outcome.error, kNoMemoryForEstimate) << nfft;
    // Even when the estimate fails, the caller's vector must have given up its storage.
    EXPECT_EQ(x.capacity(), 0u) << nfft;
  }
}

}  // namespace
}  // namespace tavelo
