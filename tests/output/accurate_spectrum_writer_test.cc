// The accurate spectrum file: its lines pinned, its header the legacy one, and its
// magnitudes against a double-precision FFT of the same samples (numpy, as a reference
// only), beside the legacy file of the same samples, which shows the false lines of its
// single-precision twiddles.

#include "output/accurate_spectrum_writer.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/accurate_transform.h"
#include "spectrum/transform.h"
#include "tests/support/named_case.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::TempDir;

struct LineCase {
  const char* name;
  double re;
  double im;
  int r;
  float fs;
  int count;
  std::string_view line;
};

class AccurateLine : public testing::TestWithParam<LineCase> {};

TEST_P(AccurateLine, IsTheDoubleValuesRoundedWherePrinted) {
  const LineCase& c = GetParam();
  char text[kSpectrumLineLength + 8];
  char* end = accurateSpectrumLine(text, {c.re, c.im}, c.r, c.fs, c.count);
  EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(end - text)), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccurateLine,
    testing::Values(
        LineCase{"Plain", 0.5, -0.25, 3, 100.0f, 8,
                 "  3.75000e+001  5.59017e-001  3.12500e-001  4.47214e-002  5.00000e-001 -2.50000e-001\r\n"},
        LineCase{"Zero", 0.0, 0.0, 0, 8000.0f, 1,
                 "  0.00000e+000  0.00000e+000  0.00000e+000  0.00000e+000  0.00000e+000  0.00000e+000\r\n"},
        // A magnitude of 1 + 2^-40 is 1 in single precision: the power is the square of
        // the double magnitude, 1 + 2^-39, still 1 where printed, and so are both parts.
        LineCase{"BelowSinglePrecision", 1.0 + std::ldexp(1.0, -40), 0.0, 1, 2.0f, 4,
                 "  5.00000e-001  1.00000e+000  1.00000e+000  2.00000e+000  1.00000e+000  0.00000e+000\r\n"},
        // The power of a tiny line lies below the single-precision range: a zero.
        LineCase{"PowerUnderflows", 3e-30, 4e-30, 2, 1.0f, 4,
                 "  5.00000e-001  5.00000e-030  0.00000e+000  2.00000e-029  3.00000e-030  4.00000e-030\r\n"},
        // Beyond single precision a value prints as the infinity marker.
        LineCase{"PowerOverflows", 3e20, 4e20, 1, 1.0f, 2,
                 "  5.00000e-001  5.00000e+020  1.#INF0e+000  1.00000e+021  3.00000e+020  4.00000e+020\r\n"}),
    test::RowName());

std::vector<Complex> tone(int dataCount, int paddedCount, double bins, double secondBins) {
  std::vector<Complex> samples(static_cast<std::size_t>(paddedCount));
  for (int n = 0; n < dataCount; ++n) {
    const double phase = 2.0 * M_PI * double(n) / double(paddedCount);
    const double value = 3.0 * std::sin(bins * phase + 0.3) + 1e-3 * std::cos(secondBins * phase);
    samples[static_cast<std::size_t>(n)] = Complex(static_cast<float>(value));
  }
  return samples;
}

SpectrumDescription header(float frequency) {
  SpectrumDescription d;
  d.header.titleText = "Tone";
  d.header.titleSeen = true;
  d.header.namesText = "time volts";
  d.header.namesSeen = true;
  d.header.unitText = "s V";
  d.header.unitSeen = true;
  d.column = 2;
  d.frequency = frequency;
  return d;
}

// The accurate and the legacy file of the same samples, and the samples themselves.
struct Files {
  std::string samples;
  std::string accurate;
  std::string legacy;
};

Files writeBoth(const TempDir& dir, const std::vector<Complex>& samples, float frequency) {
  Files files{dir.file("samples.f32"), dir.file("accurate.txt"), dir.file("legacy.txt")};
  std::string raw;
  for (const Complex& c : samples) {
    const float v = c.real();
    raw.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  dir.write("samples.f32", raw);

  std::vector<std::complex<double>> spectrum;
  EXPECT_TRUE(accurateTransform(samples, spectrum));
  EXPECT_EQ(writeAccurateSpectrum(files.accurate, header(frequency), spectrum), OutputFile::Status::ok);

  std::vector<Complex> legacy = samples;
  EXPECT_TRUE(transform(legacy.data(), static_cast<int>(legacy.size()), true));
  EXPECT_EQ(writeSpectrum(files.legacy, header(frequency), legacy), OutputFile::Status::ok);
  return files;
}

TEST(AccurateFile, HasTheLegacyHeaderAndLineCount) {
  TempDir dir;
  const Files files = writeBoth(dir, tone(1000, 1024, 12.5, 100.0), 250.0f);
  const std::string accurate = readFile(files.accurate).bytes;
  const std::string legacy = readFile(files.legacy).bytes;
  const std::string expectedHeader = spectrumHeaderLines(header(250.0f));
  EXPECT_EQ(accurate.substr(0, expectedHeader.size()), expectedHeader);
  EXPECT_EQ(legacy.substr(0, expectedHeader.size()), expectedHeader);
  EXPECT_EQ(accurate.size(), expectedHeader.size() + 513 * kSpectrumLineLength);
  EXPECT_EQ(accurate.size(), legacy.size());
}

TEST(AccurateFile, RefusesATargetItCannotOpen) {
  TempDir dir;
  const std::vector<std::complex<double>> spectrum(4);
  EXPECT_EQ(writeAccurateSpectrum(dir.file("missing/out.txt"), header(1.0f), spectrum), OutputFile::Status::openFailed);
  EXPECT_EQ(writeAccurateSpectrum(dir.file(std::string(300, 'p')), header(1.0f), spectrum),
            OutputFile::Status::openFailed);
  EXPECT_FALSE(readFile(dir.file("missing/out.txt")).exists);
}

struct ToneCase {
  const char* name;
  int dataCount;
  int paddedCount;
  double bins;  // between bins: leakage over the whole spectrum
  double secondBins;
};

class AccurateAgainstNumpy : public testing::TestWithParam<ToneCase> {};

TEST_P(AccurateAgainstNumpy, EveryLineAgreesWhereTheLegacyFileShowsFalseLines) {
  const ToneCase& c = GetParam();
  TempDir dir;
  const Files files = writeBoth(dir, tone(c.dataCount, c.paddedCount, c.bins, c.secondBins), 1000.0f);
  const std::string script = std::string(TAVELO_SOURCE_DIR) + "/tests/output/accurate_reference.py";
  const auto run = test::runPython(script, {files.samples, files.accurate, files.legacy});
  ASSERT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  std::istringstream figures(run.standardOutput);
  double worstRatio = -1.0;
  double legacyError = -1.0;
  figures >> worstRatio >> legacyError;
  ASSERT_FALSE(figures.fail()) << run.standardOutput;
  EXPECT_LE(worstRatio, 1.0);
  EXPECT_GE(worstRatio, 0.0);
  // The legacy file is another computation: its worst line is off by far more than the
  // printed precision, relative to the peak.
  EXPECT_GT(legacyError, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Tones, AccurateAgainstNumpy,
                         testing::Values(ToneCase{"TwoTo16", 65536, 65536, 1000.37, 20000.5},
                                         ToneCase{"TwoTo16Padded", 60000, 65536, 7.71, 31000.25},
                                         ToneCase{"TwoTo20", 1 << 20, 1 << 20, 50000.25, 300000.6},
                                         ToneCase{"TwoTo20Padded", 1000000, 1 << 20, 3276.9, 123.45}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
