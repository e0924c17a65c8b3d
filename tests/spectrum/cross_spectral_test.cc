/*
 * Checks spectral estimates over several channels: each channel's PSD and its cross density
 * against a chosen reference channel, with the coherence and transfer functions derived from them.
 * One list of cases drives both the SciPy script, which is sent all inputs in one batch, and the
 * parameterized test that compares results, so data, seeds and reference numbers are matched by
 * position in that list. Later tests need no script: they compare the estimates with the
 * one-channel ones, with themselves under other block cuts and thread counts, and with scaled
 * inputs. The last group covers refusals, the median's value limit and behaviour when allocations
 * fail.
 */
#include "spectrum/cross_spectral.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/named_case.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

using test::PrintTo;
using Complexes = std::vector<std::complex<double>>;
using Channels = std::vector<std::vector<double>>;

// Channels that share a tone and a noise, each through its own delay and gain, with an
// offset, a slope, a tone and a noise of its own: cross terms with every phase, and
// something for every detrend and window to act on.
Channels channelsOf(std::size_t count, std::size_t length, unsigned seed) {
  // The seed alone fixes the data. The reference batch and the test build the same case
  // separately, so the order of the draws, common noise first and then channel by channel, must be
  // the same for both.
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  // Sixteen extra samples leave room for the delays: the index i + 16 - delay runs from 1, at
  // delay 15, to length + 15, at delay 0, which is the last element.
  std::vector<double> common(length + 16);
  for (std::size_t i = 0; i < common.size(); ++i) {
    common[i] = std::sin(2.0 * std::numbers::pi * 0.0712 * double(i)) + normal(generator);
  }
  Channels channels(count, std::vector<double>(length));
  for (std::size_t c = 0; c < count; ++c) {
    // Channels 0 to 7 get delays of 0, 3, 6, 9, 12, 15, 2 and 5 samples, so any two of them differ
    // in phase across the spectrum.
    const std::size_t delay = (3 * c) % 16;
    const double gain = 0.5 + 0.25 * double(c);
    for (std::size_t i = 0; i < length; ++i) {
      const double t = double(i);
      // The slope is zero for channels 0, 3 and 6. The private tone moves up with the channel,
      // from 0.2 to 0.417 cycles per sample at channel 7, and so stays below the 0.5 where it
      // would fold back.
      channels[c][i] = double(c) - 1.5 + 2e-4 * t * double(c % 3) + gain * common[i + 16 - delay] +
                       0.4 * std::sin(2.0 * std::numbers::pi * (0.2 + 0.031 * double(c)) * t) + 0.3 * normal(generator);
    }
  }
  return channels;
}

// The spans only point into the channels passed in, so those must outlive every use of the result.
std::vector<std::span<const double>> spans(const Channels& channels) {
  return std::vector<std::span<const double>>(channels.begin(), channels.end());
}

std::string join(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += part;
  return text;
}

// Without a reference a case asks for PSDs alone. The flag welch selects which of the two
// estimators runs and which fields caseText sends to the script.
struct CrossCase {
  std::string name;
  bool welch;
  std::size_t channels;
  std::size_t length;
  std::optional<std::size_t> reference;
  SpectralOptions options;
};

// GoogleTest accepts only letters, digits and underscores in parameter names, so "kaiser:8.6"
// becomes "kaiser_8_6". The cast is needed because isalnum is undefined for negative char values.
std::string cleanName(std::string name) {
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// The settings a case may vary. Callers use designated initializers and name only what departs
// from these defaults, in the order of declaration, as the language demands. An nfft of 0 means
// that none was asked for.
struct Form {
  const char* window = "hann";
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  Average average = Average::kMean;
  std::size_t nfft = 0;
  double fs = 1.0;
};

std::string formName(const Form& form) {
  return join({"_", form.window, "_", detrendName(form.detrend), "_", scalingName(form.scaling),
               form.nfft ? join({"_nfft", std::to_string(form.nfft)}) : std::string(),
               form.fs != 1.0 ? join({"_fs", std::to_string(std::size_t(form.fs))}) : std::string()});
}

void applyForm(SpectralOptions& o, const Form& form) {
  // The parsed window is dereferenced unchecked, so form.window must be a text that parseWindow
  // accepts.
  o.window = *parseWindow(form.window).spec;
  o.detrend = form.detrend;
  o.scaling = form.scaling;
  o.average = form.average;
  o.nfft = form.nfft;
  o.samplingFrequency = form.fs;
}

std::string referenceName(std::optional<std::size_t> reference) {
  return reference ? join({"ref", std::to_string(*reference)}) : std::string("noref");
}

// The name spells out every setting because GoogleTest refuses two cases with the same name. A
// segment of 128 with overlap 0 yields "_seg128_ov0", while an overlap left to the estimator
// yields "_ovdefault".
CrossCase welchCase(std::size_t channels, std::size_t length, std::optional<std::size_t> reference, std::size_t segment,
                    std::optional<std::size_t> overlap, const Form& form) {
  SpectralOptions o = welchDefaults(segment);
  o.overlap = overlap;
  applyForm(o, form);
  const std::string name =
      join({"W", std::to_string(channels), "ch_", referenceName(reference), "_", std::to_string(length), "_seg",
            std::to_string(segment), "_ov", overlap ? std::to_string(*overlap) : std::string("default"), "_",
            averageName(form.average), formName(form)});
  return {cleanName(name), true, channels, length, reference, o};
}

CrossCase periodogramCase(std::size_t channels, std::size_t length, std::optional<std::size_t> reference,
                          const Form& form) {
  SpectralOptions o = periodogramDefaults();
  applyForm(o, form);
  // A periodogram has a single segment and nothing to average, so whatever applyForm copied from
  // the form is overridden. For the same reason neither its name nor its script text mentions an
  // average.
  o.average = Average::kMean;
  const std::string name = join(
      {"P", std::to_string(channels), "ch_", referenceName(reference), "_", std::to_string(length), formName(form)});
  return {cleanName(name), false, channels, length, reference, o};
}

const char* const kEveryWindow[] = {"boxcar",  "hann",     "hamming",    "blackman",  "blackmanharris",
                                    "flattop", "bartlett", "kaiser:8.6", "tukey:0.25"};

// The position in this list is the key to a case: it gives the seed, the reference numbers and the
// test's name. Each call must therefore build the same list in the same order.
std::vector<CrossCase> crossCases() {
  std::vector<CrossCase> cases;
  // Every window with both scalings and both averages, on a record that leaves a partial
  // last segment.
  for (const char* window : kEveryWindow) {
    // With the default half overlap the segments advance by 100 samples: 29 of them cover 3000 of
    // the 3001 samples, and one is left over.
    cases.push_back(welchCase(2, 3001, 0, 200, std::nullopt, {.window = window}));
    cases.push_back(welchCase(2, 3001, 1, 200, std::nullopt,
                              {.window = window, .scaling = Scaling::kSpectrum, .average = Average::kMedian}));
  }
  // One, three and eight channels, the reference anywhere.
  cases.push_back(welchCase(1, 5000, std::nullopt, 256, std::nullopt, {}));
  cases.push_back(welchCase(3, 5000, 1, 256, std::nullopt, {.detrend = Detrend::kLinear}));
  cases.push_back(welchCase(3, 5003, 2, 333, 100, {.window = "blackman", .average = Average::kMedian}));
  cases.push_back(welchCase(8, 20000, 0, 512, std::nullopt, {}));
  cases.push_back(welchCase(8, 20011, 7, 500, std::nullopt,
                            {.detrend = Detrend::kNone, .scaling = Scaling::kSpectrum, .average = Average::kMedian}));
  cases.push_back(welchCase(8, 4000, std::nullopt, 256, 0, {.window = "flattop"}));
  // Overlaps of 0 and of the segment less one.
  for (Average average : {Average::kMean, Average::kMedian}) {
    cases.push_back(welchCase(2, 4000, 0, 128, 0, {.window = "boxcar", .average = average}));
    // An overlap of 63 in a segment of 64 advances one sample at a time, giving 1000 - 63 = 937
    // segments.
    cases.push_back(welchCase(3, 1000, 2, 64, 63, {.detrend = Detrend::kLinear, .average = average}));
  }
  // nfft above the segment, even and odd; an even count of segments for the median.
  cases.push_back(welchCase(2, 6000, 0, 300, std::nullopt, {.nfft = 512}));
  cases.push_back(welchCase(3, 6000, 1, 300, std::nullopt, {.average = Average::kMedian, .nfft = 333}));
  // Half overlap gives (1050 - 50) / 50 = 20 segments, so the median lies between the two middle
  // values rather than on one of them.
  cases.push_back(welchCase(2, 1050, 1, 100, std::nullopt, {.average = Average::kMedian}));
  // Records shorter than the segment: one segment of the record's length.
  cases.push_back(welchCase(2, 700, 0, 1024, std::nullopt, {}));
  cases.push_back(welchCase(3, 7, 0, 16, std::nullopt, {.detrend = Detrend::kLinear, .average = Average::kMedian}));
  cases.push_back(welchCase(2, 10000, 1, 1000, 250, {.window = "kaiser:14", .fs = 48000.0}));
  // The periodogram: one segment of the whole record.
  cases.push_back(periodogramCase(1, 1000, std::nullopt, {.window = "boxcar"}));
  cases.push_back(periodogramCase(2, 1000, 0, {.window = "boxcar"}));
  cases.push_back(periodogramCase(3, 3001, 2, {.nfft = 4096}));
  // Here nfft is below the record's 3001 samples, whereas the 4096 of the case before is above it.
  cases.push_back(periodogramCase(2, 3001, 1, {.window = "flattop", .scaling = Scaling::kSpectrum, .nfft = 1000}));
  cases.push_back(periodogramCase(8, 1009, 3, {.detrend = Detrend::kLinear, .fs = 250.0}));
  // A single sample equals its own mean, so any detrending would leave nothing but zero to
  // compare.
  cases.push_back(periodogramCase(2, 1, 0, {.window = "boxcar", .detrend = Detrend::kNone}));
  return cases;
}

// Describes a case to the script as key=value pairs joined by semicolons. The optional nfft and
// noverlap are sent only when set, and the periodogram sends no segment length, overlap or
// average.
std::string caseText(const CrossCase& c) {
  const SpectralOptions& o = c.options;
  char fs[32];
  // Seventeen significant digits carry any double through text unchanged; std::to_string would
  // stop at six decimals.
  std::snprintf(fs, sizeof fs, "%.17g", o.samplingFrequency);
  std::string text = join({"form=", c.welch ? "welch" : "periodogram", ";channels=", std::to_string(c.channels),
                           ";length=", std::to_string(c.length),
                           ";reference=", c.reference ? std::to_string(*c.reference) : std::string("none"), ";fs=", fs,
                           ";window=", windowText(o.window), ";detrend=", detrendName(o.detrend),
                           ";scaling=", scalingName(o.scaling)});
  if (o.nfft != 0) text += join({";nfft=", std::to_string(o.nfft)});
  if (c.welch) {
    text += join({";nperseg=", std::to_string(o.segment), ";average=", averageName(o.average)});
    if (o.overlap) text += join({";noverlap=", std::to_string(*o.overlap)});
  }
  return text;
}

unsigned seedOf(std::size_t index) { return static_cast<unsigned>(1000 + index); }

// The known system: white noise x through a resonance, plus a little independent noise
// n, observed as y; x is the reference.
constexpr std::size_t kSystemLength = std::size_t{1} << 17;
constexpr std::size_t kSystemSegment = 1024;
constexpr double kSystemRate = 1000.0;
constexpr double kSystemNoise = 0.01;  // n's standard deviation; x's is 1

Channels systemInputs() {
  std::mt19937_64 generator(77);
  std::normal_distribution<double> normal(0.0, 1.0);
  // Row 0 is the input x and row 1 the noise n, already scaled. Their draws alternate, x before n
  // at each sample, so swapping the two statements would change both records.
  Channels inputs(2, std::vector<double>(kSystemLength));
  for (std::size_t i = 0; i < kSystemLength; ++i) {
    inputs[0][i] = normal(generator);
    inputs[1][i] = kSystemNoise * normal(generator);
  }
  return inputs;
}

std::string systemText() {
  // The nfft sent is the segment length used for the estimate, so the script's response has the
  // same 1024 / 2 + 1 = 513 bins as H1.
  return join({"form=system;channels=2;length=", std::to_string(kSystemLength),
               ";fs=1000;w0=100;q=5;nfft=", std::to_string(kSystemSegment)});
}

// Every case's reference numbers from one run of the script, kept in the build tree; a
// lock keeps the test processes that start together from each computing them.
const std::vector<std::vector<double>>* references() {
  // Initialized once per process, failures included: after a failed run later calls get nullptr
  // without trying again. The static storage keeps the returned pointer valid for the rest of the
  // run.
  static const std::optional<std::vector<std::vector<double>>> all =
      []() -> std::optional<std::vector<std::vector<double>>> {
    if (!test::scipyAvailable()) return std::nullopt;
    const std::vector<CrossCase> cases = crossCases();
    std::vector<double> input;
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      for (const std::vector<double>& channel : channelsOf(cases[i].channels, cases[i].length, seedOf(i))) {
        // The input is one flat run of numbers without separators. The channels and length fields
        // in each argument say how much of it belongs to that case, so both must be appended in
        // the same order.
        input.insert(input.end(), channel.begin(), channel.end());
      }
      arguments.push_back(caseText(cases[i]));
    }
    // The known system goes last, which leaves the cases' indices untouched and lets its test find
    // it with back().
    for (const std::vector<double>& channel : systemInputs()) input.insert(input.end(), channel.begin(), channel.end());
    arguments.push_back(systemText());

    std::error_code ignored;
    std::filesystem::create_directories(TAVELO_REFERENCE_CACHE, ignored);
    const std::string lockPath = std::string(TAVELO_REFERENCE_CACHE) + "/cross_spectral.lock";
    // The lock is a help and not a condition: if the directory or the file cannot be made, open
    // returns -1 and the script runs without it.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const std::optional<std::vector<double>> values =
        test::scriptReference("cross_spectral_reference.py", "batch", input, arguments);
    // Closing the descriptor releases the lock, so it must wait until the script's results are in.
    if (lock >= 0) ::close(lock);
    if (!values) return std::nullopt;
    std::vector<std::vector<double>> split;
    // The answer is a series of blocks, each led by its length: 3 a b c 1 d splits into {a, b, c}
    // and {d}. A length that reaches past the end makes the whole answer invalid.
    for (std::size_t at = 0; at < values->size();) {
      const auto count = static_cast<std::size_t>((*values)[at]);
      if (at + 1 + count > values->size()) return std::nullopt;
      split.emplace_back(values->begin() + static_cast<std::ptrdiff_t>(at + 1),
                         values->begin() + static_cast<std::ptrdiff_t>(at + 1 + count));
      at += 1 + count;
    }
    // One block for each case and one for the system; with any other number the indices would no
    // longer match the cases.
    if (split.size() != cases.size() + 1) return std::nullopt;
    return split;
  }();
  return all ? &*all : nullptr;
}

double largestMagnitude(const std::vector<double>& values) {
  double largest = 0.0;
  // A NaN never compares greater, so it is passed over and the tolerance built from this peak
  // stays usable. The NaN itself then fails its own comparison.
  for (double v : values) largest = std::max(largest, std::fabs(v));
  return largest;
}

double largestMagnitude(const Complexes& values) {
  double largest = 0.0;
  for (const std::complex<double>& v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

// Within 1e-9 of the largest of theirs, part by part.
void expectNear(const Complexes& mine, const Complexes& theirs, const std::vector<bool>& compared, const char* what) {
  // The peak is taken over the compared bins only. H1 and H2 can be huge where their denominators
  // almost vanish, and such a bin would stretch the tolerance for all the others.
  double largest = 0.0;
  for (std::size_t k = 0; k < theirs.size(); ++k) {
    if (compared[k]) largest = std::max(largest, std::abs(theirs[k]));
  }
  for (std::size_t k = 0; k < theirs.size(); ++k) {
    if (!compared[k]) continue;
    EXPECT_NEAR(mine[k].real(), theirs[k].real(), 1e-9 * largest) << what << " " << k;
    EXPECT_NEAR(mine[k].imag(), theirs[k].imag(), 1e-9 * largest) << what << " " << k;
  }
}

// The parameter is an index instead of a case because the seed and the reference numbers are
// looked up by it as well.
class CrossAgainstScipy : public testing::TestWithParam<std::size_t> {};

TEST_P(CrossAgainstScipy, EveryEstimateAgrees) {
  const std::size_t index = GetParam();
  const CrossCase c = crossCases()[index];
  SCOPED_TRACE(c.name);
  const Channels x = channelsOf(c.channels, c.length, seedOf(index));
  const auto views = spans(x);
  const ChannelsOutcome outcome =
      c.welch ? channelsWelch(views, c.reference, c.options) : channelsPeriodogram(views, c.reference, c.options);
  ASSERT_TRUE(outcome.result) << outcome.error;
  const ChannelsResult& r = *outcome.result;
  // The skip comes after the estimate, so even without SciPy every case must still produce a
  // result.
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const auto* all = references();
  ASSERT_TRUE(all);
  const std::vector<double>& theirs = (*all)[index];
  const std::size_t bins = r.common.frequencies.size();
  const std::size_t crosses = c.reference ? c.channels - 1 : 0;
  // The script's block holds runs of one value per bin: the frequencies, a PSD for each channel,
  // then seven runs for each channel other than the reference: cross density (real, imaginary),
  // coherence, H1 (real, imaginary) and H2 (real, imaginary). Three channels with a reference make
  // 1 + 3 + 14 = 18 runs.
  ASSERT_EQ(theirs.size(), bins * (1 + c.channels + 7 * crosses));
  const auto part = [&](std::size_t n) {
    return std::vector<double>(theirs.begin() + static_cast<std::ptrdiff_t>(n * bins),
                               theirs.begin() + static_cast<std::ptrdiff_t>((n + 1) * bins));
  };
  // Joins run n as real parts with run n + 1 as imaginary parts.
  const auto complexPart = [&](std::size_t n) {
    Complexes values(bins);
    for (std::size_t k = 0; k < bins; ++k) values[k] = {theirs[n * bins + k], theirs[(n + 1) * bins + k]};
    return values;
  };
  EXPECT_EQ(r.common.frequencies, part(0));
  ASSERT_EQ(r.psd.size(), c.channels);
  ASSERT_EQ(r.csd.size(), c.channels);
  for (std::size_t ch = 0; ch < c.channels; ++ch) {
    const std::vector<double> psd = part(1 + ch);
    const double largest = largestMagnitude(psd);
    ASSERT_EQ(r.psd[ch].size(), bins);
    for (std::size_t k = 0; k < bins; ++k)
      EXPECT_NEAR(r.psd[ch][k], psd[k], 1e-9 * largest) << "psd " << ch << " " << k;
  }
  if (!c.reference) {
    // The list of cross densities still has an entry for every channel, each of them empty.
    for (const Complexes& csd : r.csd) EXPECT_TRUE(csd.empty());
    return;
  }
  const std::size_t ref = *c.reference;
  EXPECT_EQ(r.reference, c.reference);
  EXPECT_TRUE(r.csd[ref].empty());
  // The first run after the frequencies and PSDs. It moves on by seven for each compared channel
  // only, since the reference has no runs of its own.
  std::size_t n = 1 + c.channels;
  for (std::size_t ch = 0; ch < c.channels; ++ch) {
    if (ch == ref) continue;
    SCOPED_TRACE(testing::Message() << "channel " << ch);
    const Complexes pxy = complexPart(n);
    const std::vector<double> theirCoherence = part(n + 2);
    const Complexes h1 = complexPart(n + 3);
    const Complexes h2 = complexPart(n + 5);
    n += 7;
    const Complexes& mine = r.csd[ch];
    ASSERT_EQ(mine.size(), bins);
    const std::vector<bool> every(bins, true);
    expectNear(mine, pxy, every, "csd");
    // Phases where the magnitude stands clear of the rounding; the ratios where their
    // terms do.
    const double largest = largestMagnitude(pxy);
    const double largestXx = largestMagnitude(r.psd[ref]);
    const double largestYy = largestMagnitude(r.psd[ch]);
    std::vector<bool> clear(bins);
    std::size_t clearCount = 0;
    for (std::size_t k = 0; k < bins; ++k) {
      // Coherence and the transfer functions divide by these densities, and near a vanishing one a
      // tiny difference becomes a large one. A bin counts only if all three terms exceed a
      // millionth of their peaks.
      clear[k] =
          std::abs(pxy[k]) > 1e-6 * largest && r.psd[ref][k] > 1e-6 * largestXx && r.psd[ch][k] > 1e-6 * largestYy;
      clearCount += clear[k];
      if (std::abs(pxy[k]) > 1e-6 * largest) {
        // The remainder folds the difference into -pi..pi: phases of 3.1415 and -3.1415 are 6.283
        // apart as numbers but only about 0.0002 as angles.
        EXPECT_NEAR(std::remainder(std::arg(mine[k]) - std::arg(pxy[k]), 2.0 * std::numbers::pi), 0.0, 1e-9)
            << "phase " << k;
      }
    }
    // Without this the ratio checks could pass by skipping nearly every bin.
    EXPECT_GE(clearCount, bins / 2);
    const std::vector<double> coherent = coherence(r.psd[ref], r.psd[ch], mine);
    for (std::size_t k = 0; k < bins; ++k) {
      if (!clear[k]) continue;
      EXPECT_NEAR(coherent[k], theirCoherence[k], 1e-9) << "coherence " << k;
      // The mean's coherence is at most 1 (Cauchy-Schwarz); the median's medians need not be.
      EXPECT_GE(coherent[k], 0.0) << k;
      if (c.options.average == Average::kMean) {
        EXPECT_LE(coherent[k], 1.0 + 1e-9) << k;
      }
    }
    expectNear(transferH1(r.psd[ref], mine), h1, clear, "H1");
    expectNear(transferH2(r.psd[ch], mine), h2, clear, "H2");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossAgainstScipy, testing::Range<std::size_t>(0, crossCases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) { return crossCases()[info.param].name; });

// White noise through a resonance with a little independent noise on the output: H1 is
// the filter's response where the coherence is high, and the coherence is low where the
// independent noise outweighs what passes the filter.
TEST(CrossKnownSystem, TransferFunctionIsTheFiltersResponse) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const auto* all = references();
  ASSERT_TRUE(all);
  const std::vector<double>& theirs = all->back();
  const std::size_t bins = kSystemSegment / 2 + 1;
  // The system's block is the output y, one value per sample, followed by the real and then the
  // imaginary parts of the filter's response.
  ASSERT_EQ(theirs.size(), kSystemLength + 2 * bins);
  const Channels inputs = systemInputs();
  // The output first and the reference second: the reference need not lead.
  const Channels channels{std::vector<double>(theirs.begin(), theirs.begin() + kSystemLength), inputs[0]};
  SpectralOptions o = welchDefaults(kSystemSegment);
  o.samplingFrequency = kSystemRate;
  const ChannelsOutcome outcome = channelsWelch(spans(channels), 1, o);
  ASSERT_TRUE(outcome.result) << outcome.error;
  const ChannelsResult& r = *outcome.result;
  ASSERT_GE(r.common.segments, 32u);
  const Complexes h1 = transferH1(r.psd[1], r.csd[0]);
  const std::vector<double> coherent = coherence(r.psd[1], r.psd[0], r.csd[0]);
  ASSERT_EQ(h1.size(), bins);
  std::size_t high = 0;
  std::size_t noisy = 0;
  for (std::size_t k = 0; k < bins; ++k) {
    const std::complex<double> response{theirs[kSystemLength + k], theirs[kSystemLength + bins + k]};
    if (coherent[k] > 0.99) {
      ++high;
      EXPECT_NEAR(std::abs(h1[k]) / std::abs(response), 1.0, 0.03) << r.common.frequencies[k];
      EXPECT_NEAR(std::arg(h1[k] / response) * 180.0 / std::numbers::pi, 0.0, 2.0) << r.common.frequencies[k];
    }
    // The noise's power ten times what the filter passes.
    if (std::norm(response) < 0.1 * kSystemNoise * kSystemNoise) {
      ++noisy;
      EXPECT_LT(coherent[k], 0.5) << r.common.frequencies[k];
    }
  }
  // Both regions must really occur, or the checks inside the loop would prove nothing.
  EXPECT_GE(high, 50u);
  EXPECT_GE(noisy, 10u);
}

// ---- Each channel alone, streaming, threads ------------------------------------------

void expectSameSpectrum(const SpectralResult& mine, const SpectralResult& alone) {
  EXPECT_EQ(mine.values, alone.values);
  EXPECT_EQ(mine.frequencies, alone.frequencies);
  EXPECT_EQ(mine.parsevalIntegral, alone.parsevalIntegral);
  EXPECT_EQ(mine.parsevalMeanSquare, alone.parsevalMeanSquare);
  EXPECT_EQ(mine.welch, alone.welch);
  EXPECT_EQ(mine.segments, alone.segments);
  EXPECT_EQ(mine.segmentLength, alone.segmentLength);
  EXPECT_EQ(mine.overlap, alone.overlap);
  EXPECT_EQ(mine.samplesUsed, alone.samplesUsed);
  EXPECT_EQ(mine.nfft, alone.nfft);
  EXPECT_EQ(mine.average, alone.average);
  EXPECT_EQ(mine.noiseBandwidth, alone.noiseBandwidth);
}

// Every channel's PSD among eight with a reference is the one-channel estimate of that
// channel, bit for bit; so is one channel without a reference.
TEST(ChannelsPsd, EachIsTheOneChannelEstimateBitForBit) {
  const Channels x = channelsOf(8, 30011, 3);
  for (const bool welchForm : {true, false}) {
    for (Average average : {Average::kMean, Average::kMedian}) {
      if (!welchForm && average == Average::kMedian) continue;
      SpectralOptions o = welchForm ? welchDefaults(1000) : periodogramDefaults();
      o.average = average;
      o.detrend = Detrend::kLinear;
      for (const std::optional<std::size_t> reference : {std::optional<std::size_t>(2), std::optional<std::size_t>()}) {
        // A reference needs a second channel, so the run without one uses channel 0 alone and the
        // run with one uses all eight.
        const std::size_t count = reference ? 8 : 1;
        const auto views =
            std::vector<std::span<const double>>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
        const ChannelsOutcome outcome =
            welchForm ? channelsWelch(views, reference, o) : channelsPeriodogram(views, reference, o);
        ASSERT_TRUE(outcome.result) << outcome.error;
        for (std::size_t c = 0; c < count; ++c) {
          SCOPED_TRACE(testing::Message() << (welchForm ? "welch " : "periodogram ") << averageName(average) << " of "
                                          << count << ", channel " << c);
          const SpectralOutcome alone =
              welchForm ? welch(x[c].data(), x[c].size(), o) : periodogram(x[c].data(), x[c].size(), o);
          ASSERT_TRUE(alone.result);
          expectSameSpectrum(channelSpectrum(*outcome.result, c), *alone.result);
        }
        // The common part must equal channel 0's spectrum with its values removed, so the expected
        // result is built that way.
        expectSameSpectrum(outcome.result->common, [&] {
          SpectralResult first = channelSpectrum(*outcome.result, 0);
          first.values.clear();
          return first;
        }());
      }
    }
  }
}

// A channel that is the reference's own samples: its cross density is the reference's
// PSD exactly, with no imaginary part.
TEST(ChannelsCsd, OfTheReferenceWithItselfIsItsPsd) {
  Channels x = channelsOf(3, 20000, 8);
  x[1] = x[2];
  for (const bool welchForm : {true, false}) {
    for (Average average : {Average::kMean, Average::kMedian}) {
      SpectralOptions o = welchForm ? welchDefaults(512) : periodogramDefaults();
      o.window = WindowSpec{WindowKind::kHann, 0.0};
      o.average = welchForm ? average : Average::kMean;
      const ChannelsOutcome outcome = welchForm ? channelsWelch(spans(x), 2, o) : channelsPeriodogram(spans(x), 2, o);
      ASSERT_TRUE(outcome.result) << outcome.error;
      const ChannelsResult& r = *outcome.result;
      ASSERT_EQ(r.csd[1].size(), r.psd[2].size());
      for (std::size_t k = 0; k < r.psd[2].size(); ++k) {
        // For equal transforms a + bi, each cross term is a*a + b*b with the imaginary part a*b -
        // a*b, which is exactly zero. Equality can therefore be demanded without a tolerance.
        EXPECT_EQ(r.csd[1][k].real(), r.psd[2][k]) << k;
        EXPECT_EQ(r.csd[1][k].imag(), 0.0) << k;
      }
      const std::vector<double> coherent = coherence(r.psd[2], r.psd[1], r.csd[1]);
      for (std::size_t k = 1; k < coherent.size(); ++k) EXPECT_NEAR(coherent[k], 1.0, 1e-12) << k;
      EXPECT_FALSE(r.csd[0].empty());
    }
  }
}

// Cut into blocks anywhere, on one thread or several, the estimates are the same bits.
TEST(ChannelsStreaming, BlocksAndThreadsGiveTheSameBits) {
  const Channels x = channelsOf(3, 200003, 21);
  for (Average average : {Average::kMean, Average::kMedian}) {
    SpectralOptions o = welchDefaults(4096);
    o.average = average;
    // The reference result is computed once, outside the loop over thread counts, so every count
    // is held to the same bits.
    const ChannelsOutcome whole = channelsWelch(spans(x), 1, o);
    ASSERT_TRUE(whole.result) << whole.error;
    for (const int threads : test::kThreadCounts) {
      SCOPED_TRACE(testing::Message() << averageName(average) << ", " << test::threadsName(threads));
      const test::WorkerCount workers(threads);
      ChannelsWelchStream stream(o, 3, 1);
      std::mt19937 generator(static_cast<unsigned>(4 + threads));
      std::uniform_int_distribution<std::size_t> size(0, 9000);
      // Blocks range from 0 to 9000 samples against segments of 4096, so some pushes are empty,
      // some end inside a segment and some complete several. The seed varies with the thread
      // count, which varies the cuts too.
      for (std::size_t at = 0; at < x[0].size();) {
        const std::size_t take = std::min(size(generator), x[0].size() - at);
        // Every push must hand over the same stretch of time for all channels, so the three
        // pointers advance together.
        const double* const starts[] = {x[0].data() + at, x[1].data() + at, x[2].data() + at};
        stream.push(starts, take);
        at += take;
      }
      const ChannelsOutcome blocks = stream.finish();
      ASSERT_TRUE(blocks.result) << blocks.error;
      EXPECT_EQ(blocks.result->psd, whole.result->psd);
      EXPECT_EQ(blocks.result->csd, whole.result->csd);
      EXPECT_EQ(blocks.result->parsevalIntegral, whole.result->parsevalIntegral);
      EXPECT_EQ(blocks.result->common.segments, whole.result->common.segments);
    }
  }
}

// Records far from 1 in magnitude, on each side of the reference: the cross density is
// the ordinary one scaled by the product of the factors, finite.
TEST(ChannelsCsd, FarFromOneIsScaledAndFinite) {
  const Channels x = channelsOf(2, 8192, 12);
  for (const bool welchForm : {true, false}) {
    // The exponents of the two channels add up in the cross density: -480 and 500 leave only 2^20,
    // though the PSDs are scaled by 2^-960 and 2^1000. With 511 twice the factor is 2^1022, a
    // quarter of the 2^1024 at which doubles end.
    for (const auto& [referenceExponent, otherExponent] : {std::pair{505, 0}, {0, 505}, {-480, 500}, {511, 511}}) {
      SCOPED_TRACE(testing::Message() << (welchForm ? "welch " : "periodogram ") << referenceExponent << " "
                                      << otherExponent);
      Channels scaled = x;
      for (double& v : scaled[0]) v = std::ldexp(v, referenceExponent);
      for (double& v : scaled[1]) v = std::ldexp(v, otherExponent);
      SpectralOptions o = welchForm ? welchDefaults(1024) : periodogramDefaults();
      o.scaling = Scaling::kSpectrum;
      const auto estimate = [&](const Channels& channels) {
        return welchForm ? channelsWelch(spans(channels), 0, o) : channelsPeriodogram(spans(channels), 0, o);
      };
      const ChannelsOutcome ordinary = estimate(x);
      const ChannelsOutcome far = estimate(scaled);
      ASSERT_TRUE(ordinary.result && far.result);
      const Complexes& mine = ordinary.result->csd[1];
      const Complexes& theirs = far.result->csd[1];
      const double largest = largestMagnitude(mine);
      for (std::size_t k = 0; k < mine.size(); ++k) {
        ASSERT_TRUE(std::isfinite(theirs[k].real()) && std::isfinite(theirs[k].imag())) << k;
        // Scaling by a power of two is exact in this range, so undoing it makes the two estimates
        // directly comparable.
        const int back = -referenceExponent - otherExponent;
        EXPECT_NEAR(std::ldexp(theirs[k].real(), back), mine[k].real(), 1e-12 * largest) << k;
        EXPECT_NEAR(std::ldexp(theirs[k].imag(), back), mine[k].imag(), 1e-12 * largest) << k;
      }
    }
  }
}

// Two tones in quadrature whose powers are each about a fourteenth of the largest double: the
// mean of 32 segments' cross terms is finite though their plain sum is not.
TEST(ChannelsCsd, NearTheTopOfTheRangeIsSummedScaled) {
  constexpr std::size_t kSegment = 1024;
  Channels tones(2, std::vector<double>(32 * kSegment));
  for (std::size_t i = 0; i < tones[0].size(); ++i) {
    // Taking i modulo the segment makes all 32 segments identical, and 100 whole cycles in each
    // put the tone exactly on bin 100, with no leakage through the boxcar.
    const double phase = 2.0 * std::numbers::pi * 100.0 * double(i % kSegment) / double(kSegment);
    tones[0][i] = 1.5 * std::sin(phase);
    tones[1][i] = 1.5 * std::cos(phase);
  }
  Channels top = tones;
  for (std::vector<double>& channel : top) {
    // Each power becomes 1.125 * 2^1020. One fits below 2^1024, but 32 of them add up to 36 *
    // 2^1020, which does not.
    for (double& v : channel) v = std::ldexp(v, 510);
  }
  SpectralOptions o = welchDefaults(kSegment);
  o.window = WindowSpec{WindowKind::kBoxcar, 0.0};
  o.detrend = Detrend::kNone;
  o.scaling = Scaling::kSpectrum;
  // No overlap gives exactly 32768 / 1024 = 32 segments.
  o.overlap = 0;
  const ChannelsOutcome ordinary = channelsWelch(spans(tones), 0, o);
  const ChannelsOutcome far = channelsWelch(spans(top), 0, o);
  ASSERT_TRUE(ordinary.result && far.result);
  ASSERT_EQ(far.result->common.segments, 32u);
  const Complexes& mine = ordinary.result->csd[1];
  const Complexes& theirs = far.result->csd[1];
  // cos against sin: a quarter turn ahead, 1.5^2 / 2 in power.
  EXPECT_NEAR(std::abs(mine[100]), 1.125, 1e-12);
  EXPECT_NEAR(std::arg(mine[100]), std::numbers::pi / 2.0, 1e-12);
  for (std::size_t k = 0; k < mine.size(); ++k) {
    ASSERT_TRUE(std::isfinite(theirs[k].real()) && std::isfinite(theirs[k].imag())) << k;
    EXPECT_NEAR(std::ldexp(theirs[k].real(), -1020), mine[k].real(), 1e-12) << k;
    EXPECT_NEAR(std::ldexp(theirs[k].imag(), -1020), mine[k].imag(), 1e-12) << k;
  }
}

// ---- Refusals, memory ----------------------------------------------------------------

TEST(ChannelsRefuse, WithOneMessageEach) {
  EXPECT_EQ(checkChannels(0, std::nullopt), "there are no channels");
  // The reference is a zero-based index, so 2 is already past the end of two channels.
  EXPECT_EQ(checkChannels(2, 2), "the reference is not one of the channels");
  EXPECT_EQ(checkChannels(1, 0), "a reference needs a second channel");
  EXPECT_EQ(checkChannels(1, std::nullopt), std::nullopt);
  EXPECT_EQ(checkChannels(2, 1), std::nullopt);

  const Channels x = channelsOf(2, 1000, 1);
  Channels uneven = x;
  uneven[1].pop_back();
  const SpectralOptions w = welchDefaults(100);
  const SpectralOptions p = periodogramDefaults();
  for (const ChannelsOutcome& outcome :
       {channelsWelch(spans(uneven), 0, w), channelsPeriodogram(spans(uneven), 0, p)}) {
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, "the channels differ in length");
    EXPECT_FALSE(outcome.noMemory);
  }
  const Channels one = channelsOf(1, 1000, 1);
  EXPECT_EQ(channelsWelch(spans(one), 0, w).error, "a reference needs a second channel");
  EXPECT_EQ(channelsPeriodogram(spans(x), 5, p).error, "the reference is not one of the channels");
  const Channels empty(2);
  EXPECT_EQ(channelsWelch(spans(empty), 0, w).error, "there are no samples");
  EXPECT_EQ(channelsPeriodogram(spans(empty), 0, p).error, "there are no samples");
  // The constructor and push accept an impossible layout without complaint, and finish delivers
  // the refusal. A caller of the stream therefore has to look at the final outcome.
  for (const auto& [channels, reference] :
       {std::pair<std::size_t, std::optional<std::size_t>>{0, std::nullopt}, {1, 0}, {3, 3}}) {
    ChannelsWelchStream stream(w, channels, reference);
    const double* const starts[] = {x[0].data(), x[1].data(), x[1].data()};
    stream.push(std::span(starts, channels), 1000);
    const ChannelsOutcome outcome = stream.finish();
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, *checkChannels(channels, reference));
  }
  // The options' own refusals are the one-channel estimate's.
  SpectralOptions bad = welchDefaults(256);
  // An overlap equal to the segment would advance by zero samples and never reach the end of the
  // record.
  bad.overlap = 256;
  EXPECT_EQ(ChannelsWelchStream::check(bad), WelchStream::check(bad));
  EXPECT_TRUE(ChannelsWelchStream::check(bad));
  EXPECT_EQ(channelsWelch(spans(x), 0, bad).error, *WelchStream::check(bad));
  SpectralOptions shortNfft = welchDefaults(256);
  shortNfft.nfft = 255;
  EXPECT_EQ(channelsWelch(spans(x), 0, shortNfft).error, "nfft must be at least the segment length");
}

// The median's limit counts every estimate's values: each PSD's bins and each cross
// density's twice.
TEST(ChannelsMedian, LimitCountsEveryEstimate) {
  // 1000 segments of 16 at half overlap, 9 bins each; three PSDs and two cross densities
  // hold 7 * 9 values per segment.
  const Channels x = channelsOf(3, 8008, 6);
  SpectralOptions o = welchDefaults(16);
  o.average = Average::kMedian;
  for (const std::optional<std::size_t> reference : {std::optional<std::size_t>(0), std::optional<std::size_t>()}) {
    // A cross density counts twice for its real and imaginary parts: with a reference 3 + 2 * 2 =
    // 7 series give 63000 values, without one 3 give 27000.
    const std::size_t values = 1000 * 9 * (reference ? 7 : 3);
    // The whole record at once, then blocks of 7, shorter than a segment of 16, so that the limit
    // must also hold when segments are pieced together from several pushes.
    for (std::size_t block : {std::size_t{8008}, std::size_t{7}}) {
      o.medianValueLimit = values - 1;
      ChannelsWelchStream stream(o, 3, reference);
      for (std::size_t at = 0; at < x[0].size(); at += block) {
        const std::size_t take = std::min(block, x[0].size() - at);
        const double* const starts[] = {x[0].data() + at, x[1].data() + at, x[2].data() + at};
        stream.push(starts, take);
      }
      const ChannelsOutcome outcome = stream.finish();
      EXPECT_FALSE(outcome.result);
      EXPECT_EQ(outcome.error, kMedianTooLarge);
      // Reaching the limit is a refusal by rule, kept apart from a failed allocation, which sets
      // noMemory.
      EXPECT_FALSE(outcome.noMemory);
    }
    // The limit is inclusive: exactly this many values are accepted, one fewer allowed was refused
    // above.
    o.medianValueLimit = values;
    const ChannelsOutcome atTheLimit = channelsWelch(spans(x), reference, o);
    ASSERT_TRUE(atTheLimit.result) << atTheLimit.error;
    EXPECT_EQ(atTheLimit.result->common.segments, 1000u);
  }
}

struct MemoryCase {
  const char* name;
  std::size_t length;
  std::size_t segment;  // 0: the periodogram
  std::optional<std::size_t> overlap;
  std::size_t nfft;
  Average average;
  std::size_t limit;  // the largest block that can be had, in bytes
};

class ChannelsOutOfMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(ChannelsOutOfMemory, IsTheOutcomeNeverAThrow) {
  const MemoryCase& c = GetParam();
  const Channels x = channelsOf(3, c.length, 4);
  SpectralOptions o = c.segment ? welchDefaults(c.segment) : periodogramDefaults();
  o.nfft = c.nfft;
  o.overlap = c.overlap;
  o.average = c.average;
  const auto estimate = [&] { return c.segment ? channelsWelch(spans(x), 1, o) : channelsPeriodogram(spans(x), 1, o); };
  {
    // The limit lives only in this block and starts after the input has been built, so it bears on
    // the estimate alone.
    const test::AllocationLimit limit(c.limit);
    const ChannelsOutcome outcome = estimate();
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.noMemory);
    EXPECT_FALSE(outcome.error.empty());
  }
  // The same call without the limit must succeed, which shows that the options were valid and that
  // the failure left nothing behind to spoil a later estimate.
  const ChannelsOutcome outcome = estimate();
  EXPECT_TRUE(outcome.result) << outcome.error;
}

// Each limit sits below one particular need. A million-point plan cannot fit in 1 MB, and 65536
// doubles take 512 kB against 256 kB. The 1.5 MB of the third case lies between the powers, which
// fit, and the transforms, which do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsOutOfMemory,
    testing::Values(MemoryCase{"PeriodogramPlan", 1000, 0, std::nullopt, std::size_t{1} << 20, Average::kMean, 1 << 20},
                    MemoryCase{"WelchPlan", 100000, 1 << 16, std::nullopt, 0, Average::kMean, 256 << 10},
                    // The batch's transforms of three channels, 3 * 21 segments of 2049
                    // bins (2 MB), beside their powers (1 MB).
                    MemoryCase{"WelchTransforms", 300000, 4096, std::nullopt, 0, Average::kMean, 3 << 19},
                    // Each median task holds 16 bins of 4969 segments: 636 kB.
                    MemoryCase{"MedianInTheWorkers", 5000, 32, 31, 0, Average::kMedian, 256 << 10}),
    test::RowName());

// A segment far longer than the record costs what the record's length needs, for every
// channel and cross term.
TEST(ChannelsMemory, SizedByTheSegmentUsed) {
  const Channels x = channelsOf(3, 1000, 8);
  // A buffer for the segment asked for would take 800 MB for a single channel of doubles, far
  // beyond the 256 kB allowed below.
  SpectralOptions o = welchDefaults(100000000);
  const ChannelsOutcome whole = channelsWelch(spans(x), 0, o);
  ASSERT_TRUE(whole.result) << whole.error;
  const test::AllocationLimit limit(256 << 10);
  ChannelsWelchStream stream(o, 3, 0);
  // Blocks of 300, 300, 300 and 100 samples: the stream learns the record's length only at finish,
  // and so cannot settle on a segment of 1000 any earlier.
  for (std::size_t at = 0; at < 1000; at += 300) {
    const double* const starts[] = {x[0].data() + at, x[1].data() + at, x[2].data() + at};
    stream.push(starts, std::min<std::size_t>(300, 1000 - at));
  }
  const ChannelsOutcome outcome = stream.finish();
  ASSERT_TRUE(outcome.result) << outcome.error;
  EXPECT_EQ(outcome.result->common.segmentLength, 1000u);
  EXPECT_EQ(outcome.result->psd, whole.result->psd);
  EXPECT_EQ(outcome.result->csd, whole.result->csd);
}

}  // namespace
}  // namespace tavelo
