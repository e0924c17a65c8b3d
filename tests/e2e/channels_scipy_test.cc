// Analysis files of several channels end to end against scipy.signal: the built program
// reads a table of eight related channels, and tests/e2e/scipy_channels_reference.py
// restates each file from the same samples with scipy.signal's periodogram, welch, csd
// and coherence (H1 = Pxy/Pxx, H2 = Pyy/conj(Pxy)): its description lines, its names
// row with every heading and unit in order, and every value. Every case is checked in
// one run of the interpreter.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::runProgram;
using test::taveloBinary;
using test::TempDir;

std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }

// Deterministic noise in [-0.5, 0.5).
double noise(int n, double seed) {
  const double v = std::sin(12.9898 * n + seed) * 43758.5453;
  return v - std::floor(v) - 0.5;
}

constexpr int kSamples = 4000;
constexpr int kChannels = 8;

// A time column and eight channels: a broadband reference with a tone, and seven
// responses to it through short filters of their own, each with noise of its own, so
// that the cross terms, the coherence and the transfer functions have something to show.
std::string channelsTable() {
  std::string text =
      "T: Eight channels\nC: time ref out1 out2 out3 out4 out5 out6 out7\nU: s N m/s^2 V um/m m/s^2 Pa A g\n";
  std::vector<double> x(kSamples);
  for (int n = 0; n < kSamples; ++n) x[n] = noise(n, 0.0) + 0.8 * std::sin(2.0 * M_PI * 61.3 * n / 1000.0);
  char buffer[64];
  for (int n = 0; n < kSamples; ++n) {
    std::snprintf(buffer, sizeof buffer, "%.17g", n / 1000.0);
    text += buffer;
    std::snprintf(buffer, sizeof buffer, "\t%.17g", x[n]);
    text += buffer;
    for (int c = 1; c < kChannels; ++c) {
      const double previous = n >= c ? x[n - c] : 0.0;
      const double before = n >= 1 ? x[n - 1] : 0.0;
      const double y = 0.5 * c * x[n] - 0.3 * previous + 0.2 * before + 0.05 * c * noise(n, 1.7 * c);
      std::snprintf(buffer, sizeof buffer, "\t%.17g", y);
      text += buffer;
    }
    text += '\n';
  }
  return text;
}

struct ChannelsCase {
  std::string name;
  std::vector<std::string> channelOptions;   // -c, --reference, --estimate, -f when not 1000 Hz
  std::vector<std::string> analysisOptions;  // --name=value, as scipy takes them too
  std::string channels;                      // the compared channels' columns, in the file's order
  std::string reference;                     // its column, or none
  std::string estimates;
  std::string format = "csv";
};

const std::vector<ChannelsCase>& cases() {
  static const std::vector<ChannelsCase> table = {
      {"TwoChannelsPeriodogram", {"-c", "2,3"}, {}, "2,3", "none", "psd"},
      {"OneChannelAgainstTheReference",
       {"-c", "3", "--reference=2", "--estimate=psd,csd,coherence,h1,h2"},
       {"--segment=256"},
       "3",
       "2",
       "psd,csd,coherence,h1,h2"},
      {"ThreeChannelsByNameSpectrumScaling",
       {"-c", "out1,out2", "--reference=ref", "--estimate=csd,h1"},
       {"--segment=200", "--overlap=50", "--window=hamming", "--scaling=spectrum"},
       "3,4",
       "2",
       "csd,h1"},
      {"EightChannelsEveryColumnMedian",
       {"-c", "all", "--reference=ref", "--estimate=psd,coherence,h2", "-f", "from-column:1"},
       {"--segment=128", "--average=median"},
       "3,4,5,6,7,8,9",
       "2",
       "psd,coherence,h2"},
      {"PeriodogramTransferFunction",
       {"-c", "5", "-c", "4", "--reference=2", "--estimate=h1,csd"},
       {"--window=hann"},
       "5,4",
       "2",
       "csd,h1"},
      {"TsvNfftAboveTheSegmentLinearDetrend",
       {"-c", "6", "--reference=3", "--estimate=psd,coherence,h1"},
       {"--segment=100", "--overlap=99", "--nfft=256", "--detrend=linear"},
       "6",
       "3",
       "psd,coherence,h1",
       "tsv"},
      {"PartialLastSegmentNoOverlap",
       {"-c", "2,7-8"},
       {"--segment=300", "--overlap=0", "--window=blackman"},
       "2,7,8",
       "none",
       "psd"},
      {"FlattopMedianCrossSpectrum",
       {"-c", "9", "--reference=5", "--estimate=csd"},
       {"--segment=512", "--window=flattop", "--scaling=spectrum", "--average=median"},
       "9",
       "5",
       "csd"},
      {"KaiserDetrendNone",
       {"-c", "out7,out3", "--reference=out1", "--estimate=psd,h2,coherence"},
       {"--segment=333", "--window=kaiser:6", "--detrend=none"},
       "9,5",
       "3",
       "psd,coherence,h2"},
  };
  return table;
}

TEST(ChannelsAgainstScipy, EveryColumnOfEveryCaseAgrees) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  TempDir dir;
  const std::string input = dir.write("channels.dat", channelsTable());
  std::string manifest;
  for (const ChannelsCase& c : cases()) {
    const std::string output = dir.file(c.name + "." + c.format);
    std::vector<std::string> arguments = {input, output, "--format=" + c.format};
    arguments.insert(arguments.end(), c.channelOptions.begin(), c.channelOptions.end());
    arguments.insert(arguments.end(), c.analysisOptions.begin(), c.analysisOptions.end());
    bool frequencyGiven = false;
    for (const std::string& a : c.channelOptions) frequencyGiven = frequencyGiven || a == "-f";
    if (!frequencyGiven) arguments.insert(arguments.end(), {"-f", "1000"});
    const auto run = runProgram(taveloBinary(), arguments);
    ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.standardError;
    EXPECT_EQ(run.standardError, "") << c.name;
    manifest += c.name + "\t" + input + "\t" + output + "\t" + c.format + "\t1000\t" + c.channels + "\t" + c.reference +
                "\t" + c.estimates;
    for (const std::string& option : c.analysisOptions) manifest.append("\t").append(option, 2);
    manifest += "\n";
  }
  const std::string manifestPath = dir.write("manifest.txt", manifest);
  const auto checked = test::runPython(sourceFile("tests/e2e/scipy_channels_reference.py"), {manifestPath});
  EXPECT_EQ(checked.exitStatus, 0) << checked.standardOutput << checked.standardError;
}

}  // namespace
}  // namespace tavelo
