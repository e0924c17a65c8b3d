/*
 * Checks that findPeaks() recovers the frequency and power of known tones from periodogram and
 * Welch spectra. Most tests synthesise cosines, estimate a spectrum with power scaling and compare
 * the peaks with the tone's true frequency and A^2 / 2; others fill a SpectralResult by hand to
 * pin down edges, plateaus and the window kernel. The parameterized tests cover tones between
 * bins, tones near 0 Hz or Nyquist, and offsets with and without a detrend. The last test reads a
 * measured record from the examples directory, so it needs the source tree at run time.
 */
#include "spectrum/peaks.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// The frequency is in cycles per sample, so callers working in Hz divide by the sampling frequency
// first.
std::vector<double> tone(std::size_t n, double amplitude, double cyclesPerSample, double phase) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = amplitude * std::cos(2.0 * std::numbers::pi * cyclesPerSample * double(i) + phase);
  }
  return x;
}

struct PeakCase {
  const char* name;
  const char* window;
  std::size_t length;
  std::size_t nfft;           // 0: the length
  std::size_t segment;        // 0: the periodogram
  double frequencyTolerance;  // in bins
};

class PeakBetweenBins : public testing::TestWithParam<PeakCase> {};

// A tone at many offsets from a bin, each with its own phase: the frequency within the
// tolerance of a bin, the height within 1% of the tone's power A^2 / 2.
TEST_P(PeakBetweenBins, FrequencyAndPowerOfTheTone) {
  const PeakCase& c = GetParam();
  // A zero segment selects the periodogram; the same condition picks the function called below, so
  // options and estimator stay matched.
  SpectralOptions o = c.segment ? welchDefaults(c.segment) : periodogramDefaults();
  // The spec is dereferenced unchecked, so a case's window text has to be one that parseWindow()
  // accepts.
  o.window = *parseWindow(c.window).spec;
  o.scaling = Scaling::kSpectrum;
  o.nfft = c.nfft;
  o.samplingFrequency = 1000.0;
  const double amplitude = 1.7;
  // The transform length follows the padding if there is any, then the segment, then the whole
  // record: 4096 for HannPadded, 1024 for HannWelch and 3001 for HannOddLength.
  const std::size_t transform = c.nfft ? c.nfft : (c.segment ? c.segment : c.length);
  const std::size_t onBin = transform / 7;
  for (int step = -10; step <= 10; ++step) {
    // The offsets run from -0.49 to 0.49 of a bin, so onBin stays the nearest bin to the tone
    // throughout.
    const double offset = 0.049 * step;
    const double bins = double(onBin) + offset;
    const std::vector<double> x = tone(c.length, amplitude, bins / double(transform), 0.3 * step);
    const SpectralOutcome outcome = c.segment ? welch(x.data(), x.size(), o) : periodogram(x.data(), x.size(), o);
    ASSERT_TRUE(outcome.result) << outcome.error;
    const SpectralResult& r = *outcome.result;
    const std::vector<Peak> peaks = findPeaks(r, 1);
    ASSERT_EQ(peaks.size(), 1u);
    // In HannPadded at offset 0 the tone is on bin 585 of 4096, which at 1000 Hz is 585 * 1000 /
    // 4096 = 142.82 Hz; a tolerance of 0.001 bins is then about 0.00024 Hz.
    const double expected = bins * r.resolution;
    EXPECT_NEAR(peaks[0].frequency, expected, c.frequencyTolerance * r.resolution) << "offset " << offset;
    // The expected power is 1.7^2 / 2 = 1.445, give or take 0.01445.
    EXPECT_NEAR(peaks[0].value, amplitude * amplitude / 2.0, 0.01 * amplitude * amplitude / 2.0) << "offset " << offset;
  }
}

// Tolerances are in bins of the transform, so the same number means a narrower range in Hz for a
// padded case. The flat top gets 0.05 where Hann gets 0.02 without padding. The names become test
// names and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Windows, PeakBetweenBins,
    testing::Values(
        PeakCase{"Hann", "hann", 4096, 0, 0, 0.02}, PeakCase{"Flattop", "flattop", 4096, 0, 0, 0.05},
        PeakCase{"HannOddLength", "hann", 3001, 0, 0, 0.02}, PeakCase{"FlattopOddLength", "flattop", 3001, 0, 0, 0.05},
        PeakCase{"HannPadded", "hann", 1000, 4096, 0, 0.001},
        PeakCase{"FlattopPadded", "flattop", 1000, 4096, 0, 0.001},
        PeakCase{"FlattopPadded8192", "flattop", 1000, 8192, 0, 0.001},
        PeakCase{"HannPadded8192", "hann", 1000, 8192, 0, 0.001}, PeakCase{"HannWelch", "hann", 20000, 0, 1024, 0.02},
        PeakCase{"FlattopWelch", "flattop", 20000, 0, 2048, 0.05}, PeakCase{"HannLong", "hann", 1 << 18, 0, 0, 0.02},
        PeakCase{"Boxcar", "boxcar", 4096, 0, 0, 0.02}, PeakCase{"Blackman", "blackman", 4096, 0, 0, 0.02},
        PeakCase{"Kaiser", "kaiser:8.6", 4096, 0, 0, 0.02}, PeakCase{"KaiserLong", "kaiser:8.6", 100000, 0, 0, 0.02},
        PeakCase{"Tukey", "tukey:0.5", 4096, 0, 0, 0.02}),
    test::RowName());

// The tones are stored out of order of strength: their powers are 0.125, 2 and 0.5, so the peaks
// have to come back as tones 1, 2, 0.
TEST(Peaks, LargestFirstAmongSeveralTones) {
  const std::size_t n = 8192;
  std::vector<double> x(n);
  std::mt19937_64 generator(8);
  std::normal_distribution<double> noise(0.0, 1e-3);
  const double freqs[] = {0.0512, 0.1733, 0.3101};
  const double amps[] = {0.5, 2.0, 1.0};
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = noise(generator);
    for (int t = 0; t < 3; ++t) x[i] += amps[t] * std::sin(2.0 * std::numbers::pi * freqs[t] * double(i));
  }
  // The sampling frequency keeps its default, while the checks below read peak frequencies as
  // cycles per sample; they hold only for a default of 1.
  SpectralOptions o = periodogramDefaults();
  o.window = WindowSpec{WindowKind::kHann, 0.0};
  o.scaling = Scaling::kSpectrum;
  const SpectralOutcome outcome = periodogram(x.data(), x.size(), o);
  ASSERT_TRUE(outcome.result);
  const std::vector<Peak> peaks = findPeaks(*outcome.result, 3);
  ASSERT_EQ(peaks.size(), 3u);
  const int order[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    const int t = order[i];
    EXPECT_NEAR(peaks[std::size_t(i)].frequency, freqs[t], 0.02 / double(n)) << i;
    EXPECT_NEAR(peaks[std::size_t(i)].value, amps[t] * amps[t] / 2.0, 0.01 * amps[t] * amps[t] / 2.0) << i;
  }
}

// A hand-made one-sided spectrum of a 6-point transform has bins 0 to 3, with 0 Hz first and
// Nyquist last. Both maxima sit on these ends, where there is a neighbour on one side only, and
// asking for ten peaks must return just the two.
TEST(Peaks, FewerMaximaThanAskedAndEdges) {
  SpectralResult r;
  r.values = {5.0, 1.0, 0.5, 2.0};
  r.frequencies = {0.0, 1.0, 2.0, 3.0};
  r.segmentLength = 6;
  r.nfft = 6;
  r.resolution = 1.0;
  // Without a detrend the maximum at bin 0 counts as a real DC peak; DcPeak below checks that a
  // detrended spectrum reports none there.
  r.detrend = Detrend::kNone;
  const std::vector<Peak> peaks = findPeaks(r, 10);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0].bin, 0u);
  EXPECT_EQ(peaks[0].value, 5.0);
  EXPECT_EQ(peaks[1].bin, 3u);
  // The comparison is exact: a peak on the Nyquist bin must not be moved off it by interpolation.
  EXPECT_EQ(peaks[1].frequency, 3.0);
  EXPECT_TRUE(findPeaks(r, 0).empty());
}

// The kernel is the window's power response relative to its centre, at a distance given here in
// bins. Segment and transform lengths are equal, so a bin of one is a bin of the other.
TEST(Peaks, KernelIsOneAtZeroAndFallsToTheNeighbourBins) {
  SpectralResult r;
  r.segmentLength = 4096;
  r.nfft = 4096;
  r.window = WindowSpec{WindowKind::kHann, 0.0};
  EXPECT_DOUBLE_EQ(windowKernel(r, 0.0), 1.0);
  // Hann's response one bin away is half the amplitude: a quarter of the power.
  EXPECT_NEAR(windowKernel(r, 1.0), 0.25, 1e-9);
  // Two bins away is Hann's first zero, the edge of its main lobe.
  EXPECT_NEAR(windowKernel(r, 2.0), 0.0, 1e-12);
  r.window = WindowSpec{WindowKind::kBoxcar, 0.0};
  // Half a bin off, a boxcar keeps 2/pi of the amplitude, about 0.405 of the power. That is the
  // limit for long records, and 4096 points come well within 1e-6 of it.
  EXPECT_NEAR(windowKernel(r, 0.5), std::pow(2.0 / std::numbers::pi, 2.0), 1e-6);
}

// Runs a periodogram, or Welch's method when a segment length is given, with power scaling. The
// detrend is set explicitly because an offset or a tone near 0 Hz would be altered by a default
// one.
SpectralOutcome estimate(const std::vector<double>& x, const char* window, std::size_t nfft, Detrend detrend, double fs,
                         std::size_t segment = 0) {
  SpectralOptions o = segment ? welchDefaults(segment) : periodogramDefaults();
  o.window = *parseWindow(window).spec;
  o.scaling = Scaling::kSpectrum;
  o.detrend = detrend;
  o.nfft = nfft;
  o.samplingFrequency = fs;
  return segment ? welch(x.data(), x.size(), o) : periodogram(x.data(), x.size(), o);
}

// A tone within a bin or two of Nyquist or of 0 Hz, at several phases: its image takes
// part, and the frequency and the power A^2 / 2 come out as for a tone in the middle.
struct EdgeCase {
  const char* name;
  const char* window;
  std::size_t length;
  std::size_t nfft;  // 0: the length
  double fs;
  double frequency;           // Hz
  double frequencyTolerance;  // in bins of nfft
};

class PeakNearAnEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(PeakNearAnEdge, FrequencyAndPowerWithTheImage) {
  const EdgeCase& c = GetParam();
  const double amplitude = 1.0;
  // The image has the opposite phase, so the phase of the tone decides whether the two add or
  // cancel where their lobes overlap; one phase alone would test one mixture only.
  for (double phase : {0.0, 0.7, 1.6, 2.5}) {
    const std::vector<double> x = tone(c.length, amplitude, c.frequency / c.fs, phase);
    const SpectralOutcome outcome = estimate(x, c.window, c.nfft, Detrend::kNone, c.fs);
    ASSERT_TRUE(outcome.result) << outcome.error;
    const std::vector<Peak> peaks = findPeaks(*outcome.result, 1);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0].frequency, c.frequency, c.frequencyTolerance * outcome.result->resolution)
        << "phase " << phase;
    EXPECT_NEAR(peaks[0].value, amplitude * amplitude / 2.0, 0.01 * amplitude * amplitude / 2.0) << "phase " << phase;
  }
}

// In HannBelowNyquist a bin is 1 Hz and Nyquist is 2048 Hz, so the tone at 2047.3 has its image at
// 2048.7, only 1.4 bins away and inside Hann's main lobe. The odd length 3001 has no bin at
// Nyquist: its last bin is 1500 Hz and Nyquist is 1500.5 Hz.
INSTANTIATE_TEST_SUITE_P(Tones, PeakNearAnEdge,
                         testing::Values(EdgeCase{"HannOneBinBelowNyquist", "hann", 4096, 0, 4096.0, 2047.0, 0.02},
                                         EdgeCase{"HannBelowNyquist", "hann", 4096, 0, 4096.0, 2047.3, 0.02},
                                         EdgeCase{"HannHalfABinBelowNyquist", "hann", 4096, 0, 4096.0, 2047.5, 0.02},
                                         EdgeCase{"FlattopBelowNyquist", "flattop", 4096, 0, 4096.0, 2046.6, 0.05},
                                         EdgeCase{"HannOddLengthNyquist", "hann", 3001, 0, 3001.0, 1499.2, 0.02},
                                         EdgeCase{"HannPaddedNyquist", "hann", 1000, 4096, 1000.0, 498.7, 0.05},
                                         EdgeCase{"HannNearZero", "hann", 4096, 0, 4096.0, 1.3, 0.02},
                                         EdgeCase{"HannOneBin", "hann", 4096, 0, 4096.0, 1.0, 0.02},
                                         EdgeCase{"BlackmanNearZero", "blackman", 4096, 0, 4096.0, 1.7, 0.02},
                                         EdgeCase{"FlattopPaddedNearZero", "flattop", 1000, 8192, 100.0, 0.25, 0.1}),
                         test::RowName());

// An offset: the DC peak stands at 0 Hz with its own undoubled height, the offset's
// square, beside the tone; with a detrend there is no peak around 0 Hz.
struct DcCase {
  const char* name;
  const char* window;
  std::size_t length;
  std::size_t nfft;
  std::size_t segment;  // 0: the periodogram
  double halfWidth;     // the main lobe's, in bins of the segment
};

class DcPeak : public testing::TestWithParam<DcCase> {};

// The offset of 2 gives a DC height of 4, and the unit tone at 5.3 Hz a height of 0.5, so DC must
// come first until a detrend removes it.
TEST_P(DcPeak, AtZeroWithItsOwnHeight) {
  const DcCase& c = GetParam();
  const double fs = 100.0;
  std::vector<double> x = tone(c.length, 1.0, 5.3 / fs, 0.4);
  for (double& value : x) value += 2.0;
  const SpectralOutcome none = estimate(x, c.window, c.nfft, Detrend::kNone, fs, c.segment);
  ASSERT_TRUE(none.result);
  std::vector<Peak> peaks = findPeaks(*none.result, 2);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0].frequency, 0.0);
  EXPECT_EQ(peaks[0].bin, 0u);
  EXPECT_NEAR(peaks[0].value, 4.0, 0.01 * 4.0);
  EXPECT_NEAR(peaks[1].frequency, 5.3, 0.05 * none.result->resolution);
  EXPECT_NEAR(peaks[1].value, 0.5, 0.01 * 0.5);
  for (Detrend detrend : {Detrend::kConstant, Detrend::kLinear}) {
    const SpectralOutcome removed = estimate(x, c.window, c.nfft, detrend, fs, c.segment);
    ASSERT_TRUE(removed.result);
    // Three peaks are requested although one tone is left, so that a remnant near 0 Hz would have
    // a chance to show up.
    peaks = findPeaks(*removed.result, 3);
    ASSERT_FALSE(peaks.empty());
    EXPECT_NEAR(peaks[0].frequency, 5.3, 0.05 * removed.result->resolution) << detrendName(detrend);
    // The lobe's width depends on the data under the window and not on the padding. For
    // FlattopPadded it is 5 * 100 / 1000 = 0.5 Hz, whatever nfft is.
    const double lobe = c.halfWidth * fs / double(c.segment ? c.segment : c.length);
    for (const Peak& peak : peaks) EXPECT_GT(peak.frequency, lobe) << detrendName(detrend);
  }
}

// The half widths are the distances to each window's first zero. For the Kaiser window that is
// sqrt(1 + (8.6 / pi)^2), about 2.9 bins.
INSTANTIATE_TEST_SUITE_P(Offsets, DcPeak,
                         testing::Values(DcCase{"Flattop", "flattop", 1000, 0, 0, 5.0},
                                         DcCase{"FlattopPadded", "flattop", 1000, 4096, 0, 5.0},
                                         DcCase{"HannPadded", "hann", 2000, 16384, 0, 2.0},
                                         DcCase{"Hann", "hann", 2000, 0, 0, 2.0},
                                         DcCase{"Boxcar", "boxcar", 1000, 0, 0, 1.0},
                                         DcCase{"BoxcarPadded", "boxcar", 1000, 3000, 0, 1.0},
                                         DcCase{"BlackmanWelch", "blackman", 20000, 0, 1000, 3.0},
                                         DcCase{"KaiserPadded", "kaiser:8.6", 1000, 8000, 0, 2.9}),
                         test::RowName());

// A flat top padded to three and eight times the record makes two maxima of one tone:
// they are one peak, and the weaker tone is the second.
TEST(Peaks, OneToneIsOnePeakWhateverThePadding) {
  for (std::size_t nfft : {3000, 4096, 8000, 8192}) {
    for (int step = 0; step < 12; ++step) {
      const double fs = 1000.0;
      // The record's own bins are 1 Hz wide, so twelve steps of 0.083 Hz carry the strong tone
      // across most of one bin while the weak tone moves the other way. They stay over 176 Hz
      // apart, far beyond the flat top's main lobe.
      const double strong = 123.4 + 0.083 * step;
      const double weak = 301.7 - 0.071 * step;
      std::vector<double> x = tone(1000, 1.0, strong / fs, 0.5 * step);
      const std::vector<double> second = tone(1000, 0.3, weak / fs, 0.2 * step);
      for (std::size_t i = 0; i < x.size(); ++i) x[i] += second[i];
      const SpectralOutcome outcome = estimate(x, "flattop", nfft, Detrend::kConstant, fs);
      ASSERT_TRUE(outcome.result);
      const std::vector<Peak> peaks = findPeaks(*outcome.result, 2);
      ASSERT_EQ(peaks.size(), 2u);
      EXPECT_NEAR(peaks[0].frequency, strong, 0.001) << nfft << " " << step;
      EXPECT_NEAR(peaks[1].frequency, weak, 0.001) << nfft << " " << step;
      // The weak tone's power is 0.3^2 / 2 = 0.045.
      EXPECT_NEAR(peaks[1].value, 0.045, 0.01 * 0.045) << nfft << " " << step;
    }
  }
}

TEST(Peaks, AConstantIsOnePeakAndAPlateauOneMaximum) {
  const std::vector<double> x(1000, 3.0);
  const SpectralOutcome outcome = estimate(x, "boxcar", 0, Detrend::kNone, 10.0);
  ASSERT_TRUE(outcome.result);
  const std::vector<Peak> peaks = findPeaks(*outcome.result, 10);
  // Unpadded, a constant under a boxcar leaves only rounding error outside bin 0, and none of that
  // may count as a peak although ten are requested.
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].frequency, 0.0);
  EXPECT_DOUBLE_EQ(peaks[0].value, 9.0);

  SpectralResult r;
  // Sixteen values match the one-sided spectrum of a 30-point transform. The plateau at bins 3 to
  // 5 is one maximum, reported at its first bin. The flat stretch at bins 7 to 9 lies between 1.0
  // and 2.0 and is no maximum, nor are the zeros at either end.
  r.values = {0.0, 0.0, 1.0, 4.0, 4.0, 4.0, 1.0, 0.5, 0.5, 0.5, 2.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (std::size_t k = 0; k < r.values.size(); ++k) r.frequencies.push_back(double(k));
  r.segmentLength = 30;
  r.nfft = 30;
  r.resolution = 1.0;
  r.detrend = Detrend::kNone;
  const std::vector<Peak> plateau = findPeaks(r, 10);
  ASSERT_EQ(plateau.size(), 2u);
  EXPECT_EQ(plateau[0].bin, 3u);
  EXPECT_EQ(plateau[1].bin, 10u);
}

// The footbridge record: its two main modes, and nothing around 0 Hz, with every window
// and either detrend (a padded transform also shows the modes' side lobes, which are no
// part of the main lobe).
std::vector<double> bridgeStrain() {
  std::ifstream in(std::string(TAVELO_SOURCE_DIR) + "/examples/bridge.dat");
  std::string line;
  std::vector<double> strain;
  // Skips three header lines. The count is tested before getline() runs, so the fourth line is
  // left for the loop below.
  for (int i = 0; i < 3 && std::getline(in, line); ++i) {
  }
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double time = 0.0;
    double value = 0.0;
    // Only the second column is kept, and a line without two numbers is dropped. A file that can't
    // be opened gives an empty vector, which the caller's size check catches.
    if (fields >> time >> value) strain.push_back(value);
  }
  return strain;
}

// At 100 Hz the 1000 samples give bins of 0.1 Hz, so the 0.01 Hz tolerance requires interpolation
// good to a tenth of a bin. With nfft 4096 the bins are about 0.024 Hz.
TEST(Peaks, TheBridgeModesAndNoLeakageAtZero) {
  const std::vector<double> x = bridgeStrain();
  ASSERT_EQ(x.size(), 1000u);
  for (const char* window :
       {"boxcar", "hann", "hamming", "blackman", "blackmanharris", "flattop", "bartlett", "kaiser:8.6", "tukey:0.5"}) {
    for (Detrend detrend : {Detrend::kConstant, Detrend::kLinear}) {
      for (std::size_t nfft : {0, 4096}) {
        const SpectralOutcome outcome = estimate(x, window, nfft, detrend, 100.0);
        ASSERT_TRUE(outcome.result);
        const std::vector<Peak> peaks = findPeaks(*outcome.result, 5);
        ASSERT_EQ(peaks.size(), 5u);
        // The loops share one test, so the failure message has to name the window, detrend and
        // padding.
        const std::string where = std::string(window) + " " + detrendName(detrend) + " " + std::to_string(nfft);
        EXPECT_NEAR(peaks[0].frequency, 2.5, 0.01) << where;
        // The boxcar's first side lobes, padded, stand above the second mode.
        if (nfft == 0 || std::string(window) != "boxcar") {
          EXPECT_NEAR(peaks[1].frequency, 7.5, 0.01) << where;
        }
        // The limit of 0.5 Hz equals the flat top's half width, five bins of 0.1 Hz, the widest
        // listed for DcPeak.
        for (const Peak& peak : peaks) EXPECT_GT(peak.frequency, 0.5) << where;
      }
    }
  }
}

}  // namespace
}  // namespace tavelo
