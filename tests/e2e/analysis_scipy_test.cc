// The analysis file end to end against scipy.signal: the built program reads a text file,
// and tests/e2e/scipy_analysis_reference.py recomputes the same result from the same
// samples with scipy.signal.periodogram or welch and compares every row.

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/named_case.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }

// A tone between bins on a slow drift with a little deterministic noise: something for a
// window, a detrend and an average to act on.
double sample(int n) {
  // Only the fraction of this large product is used below, less 0.5 and times 0.3, which gives
  // noise from -0.15 up to 0.15. It depends on n alone, so repeated runs get the same samples.
  const double noise = std::sin(12.9898 * n) * 43758.5453;
  // With 1000 samples at 1000 Hz the bins are 1 Hz apart, so 123.4 Hz lies between two of them and
  // leaks; the drift adds up to about 4 over that length.
  return 2.0 * std::sin(2.0 * M_PI * 123.4 * n / 1000.0) + 0.004 * n + 0.3 * (noise - std::floor(noise) - 0.5);
}

struct ScipyCase {
  const char* name;
  int length;
  std::vector<std::string> options;  // Tavelo's analysis options, --name=value
};

class AnalysisAgainstScipy : public testing::TestWithParam<ScipyCase> {};

TEST_P(AnalysisAgainstScipy, EveryRowAgrees) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const ScipyCase& c = GetParam();
  TempDir dir;
  std::string data = "T: Drifting tone\nC: time volts\nU: s V\n";
  std::string samples;
  char buffer[80];
  for (int n = 0; n < c.length; ++n) {
    // The same digits go into both files, so the program and the reference start from the same
    // decimal values.
    std::snprintf(buffer, sizeof buffer, "%.17g", sample(n));
    samples += std::string(buffer) + "\n";
    // Appending e-3 writes the time exactly in decimal, 12 as 12e-3 for 0.012 s. The time column
    // is there to be passed over: the program is told column 2 and takes the frequency from -f.
    data += std::to_string(n) + "e-3\t" + buffer + "\n";
  }
  const std::string input = dir.write("in.dat", data);
  const std::string reference = dir.write("samples.txt", samples);
  const std::string output = dir.file("result.out");

  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {input, output, "-c", "2", "-f", "1000"});
  const auto run = runProgram(taveloBinary(), arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");

  std::vector<std::string> check = {reference, output, "1000"};
  for (const std::string& option : c.options) {
    // The format changes how the file is written and not the estimate, so the script is not told
    // of it.
    if (option.rfind("--format=", 0) == 0) continue;
    check.push_back(option.substr(2));  // "--name=value" -> "name=value"
  }
  // The script's exit status is the verdict, and the figures it prints are shown when that status
  // is not 0.
  const auto figures = test::runPython(sourceFile("tests/e2e/scipy_analysis_reference.py"), check);
  EXPECT_EQ(figures.exitStatus, 0) << "value error, frequency mismatches, rows missing, parseval error: "
                                   << figures.standardOutput << figures.standardError;
}

// The lengths and options aim at the edges: one and two samples, odd and prime lengths, an FFT
// longer than the data. WelchMedianNoOverlap cuts 9999 samples into 30 segments of 333 and leaves
// 9 over, an even count for the median; WelchNfftSpectrum moves by 300 - 299 = 1 sample, which
// makes 5000 - 300 + 1 = 4701 segments.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisAgainstScipy,
    testing::Values(
        ScipyCase{"DefaultPeriodogram", 1000, {"--format=csv"}}, ScipyCase{"OneSample", 1, {"--format=csv"}},
        ScipyCase{"TwoSamples", 2, {"--format=csv", "--detrend=none"}},
        ScipyCase{"SevenSamplesHann", 7, {"--window=hann"}},
        ScipyCase{"HannDensity", 4096, {"--window=hann", "--scaling=density"}},
        ScipyCase{"FlattopSpectrum", 4096, {"--window=flattop", "--scaling=spectrum"}},
        ScipyCase{"DetrendLinear", 1000, {"--detrend=linear", "--window=blackman"}},
        ScipyCase{"DetrendNoneHamming", 1000, {"--detrend=none", "--window=hamming"}},
        ScipyCase{"KaiserNfft", 1000, {"--window=kaiser:8.5", "--nfft=1500"}},
        ScipyCase{"TukeyOdd", 999, {"--window=tukey:0.25"}},
        ScipyCase{"Blackmanharris", 1000, {"--window=blackmanharris"}},
        ScipyCase{"BartlettOdd", 1001, {"--window=bartlett", "--scaling=spectrum"}},
        ScipyCase{"NfftAboveTheLength", 1000, {"--nfft=4096", "--window=hann"}},
        ScipyCase{"PrimeLength", 1009, {"--window=hann"}}, ScipyCase{"TenThousand", 10000, {"--format=tsv"}},
        ScipyCase{"LargePrimeFactor", 65537, {"--window=hann", "--detrend=linear"}},
        ScipyCase{"WelchDefaults", 10000, {"--segment=256"}},
        ScipyCase{"WelchMeanOverlap", 10000, {"--segment=1000", "--overlap=250", "--average=mean"}},
        ScipyCase{"WelchMedian", 10000, {"--segment=512", "--average=median"}},
        ScipyCase{"WelchMedianNoOverlap", 9999, {"--segment=333", "--overlap=0", "--average=median"}},
        ScipyCase{"WelchNfftSpectrum", 5000, {"--segment=300", "--overlap=299", "--nfft=1024", "--scaling=spectrum"}},
        ScipyCase{"WelchLinearFlattop", 5000, {"--segment=400", "--detrend=linear", "--window=flattop"}},
        ScipyCase{"WelchTsv", 3001, {"--format=tsv", "--segment=100", "--overlap=10"}}),
    test::RowName());

}  // namespace
}  // namespace tavelo
