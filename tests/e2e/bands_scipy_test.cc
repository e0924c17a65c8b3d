// The band file end to end against numpy: the built program reads a text file and writes
// its bands; tests/spectrum/scipy_reference.py restates the bands' definition on the
// density of scipy.signal.welch (or periodogram) of the same samples. The reference of
// every case comes from one run of the interpreter, kept in the build tree.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// One row drives both sides of a comparison: the options go unchanged to the built program, and
// referenceCase() translates them for the reference. An option added here must therefore be
// understood by both.
struct BandCase {
  const char* name;
  int length;
  double fs;
  std::vector<std::string> options;  // Tavelo's, --name=value
};

// The position in this list is the test parameter and also the index into Reference::bands and
// Reference::range, so all three must keep the same order. The local static is built on first use,
// whichever caller comes first.
const std::vector<BandCase>& cases() {
  static const std::vector<BandCase> all = {
      {"ThirdOctaveWelchHann", 20000, 1000.0, {"--bands=third-octave", "--segment=1000"}},
      {"OctavePeriodogram", 8192, 48000.0, {"--bands=octave"}},
      {"SixthOctaveFlattop", 30000, 44100.0, {"--bands=1/6", "--segment=4096", "--window=flattop"}},
      {"TwelfthOctaveNfft", 20000, 8000.0, {"--bands=1/12", "--segment=1000", "--nfft=3000", "--overlap=250"}},
      {"TwentyFourthBlackman", 40000, 20000.0, {"--bands=1/24", "--segment=8192", "--window=blackman"}},
      {"OneOverOneKaiserMedian",
       20000,
       1000.0,
       {"--bands=1/1", "--segment=512", "--window=kaiser:8.5", "--average=median"}},
      {"ThirdSpectrumScaling", 20000, 1000.0, {"--bands=1/3", "--segment=1000", "--scaling=spectrum"}},
      {"AWeightedTsv", 30000, 48000.0, {"--bands=third-octave", "--segment=4096", "--weighting=A", "--format=tsv"}},
      {"CWeightedRange",
       30000,
       44100.0,
       {"--bands=octave", "--segment=2048", "--weighting=C", "--band-range=50.5:10000"}},
      {"PeriodogramLinearDetrendRange",
       5001,
       2000.0,
       {"--bands=1/6", "--detrend=linear", "--window=hamming", "--band-range=0:999"}},
  };
  return all;
}

// A tone between bins on a drift with deterministic noise, scaled to the sampling
// frequency's band.
double sample(int n, double fs) {
  // The fractional part of a large multiple of a sine lies in [0, 1); less 0.5 and times 0.3 it
  // gives noise within 0.15 of zero, the same on every call.
  const double noise = std::sin(12.9898 * n) * 43758.5453;
  // The tone sits at 0.1234 of the sampling frequency: at 1000 Hz it is 123.4 Hz, between the 1 Hz
  // bins of a 1000-sample segment.
  return 2.0 * std::sin(2.0 * M_PI * 0.1234 * fs * n / fs) + 0.001 * n + 0.3 * (noise - std::floor(noise) - 0.5);
}

// Joins the case into one key=value text split by semicolons. ThirdSpectrumScaling becomes
// "n=20000;fs=1000;fraction=3;nperseg=1000;scaling=spectrum".
std::string referenceCase(const BandCase& c) {
  std::string text = "n=" + std::to_string(c.length);
  char fs[40];
  std::snprintf(fs, sizeof fs, "%.17g", c.fs);
  text += ";fs=" + std::string(fs);
  for (const std::string& option : c.options) {
    const std::size_t equals = option.find('=');
    // Relies on the --name=value form: in "--segment=1000" the equals sign is at 9, so the key is
    // the 7 characters after the dashes.
    const std::string key = option.substr(2, equals - 2);
    const std::string value = option.substr(equals + 1);
    static const std::map<std::string, std::string> names = {
        {"segment", "nperseg"}, {"overlap", "noverlap"}, {"band-range", "range"}};
    // The format changes only how the output file is parsed below, not the expected numbers.
    if (key == "format") continue;
    if (key == "bands") {
      // The named sets map to 1 and 3; otherwise the text after "1/" is the number, so "1/12"
      // gives 12.
      const int n = value == "octave" ? 1 : value == "third-octave" ? 3 : std::stoi(value.substr(2));
      text += ";fraction=" + std::to_string(n);
      continue;
    }
    const auto renamed = names.find(key);
    text += ";" + (renamed == names.end() ? key : renamed->second) + "=" + value;
  }
  return text;
}

// Called once for the reference and again for the program's input file; both get identical values
// because sample() depends only on its arguments.
std::vector<double> samplesOf(const BandCase& c) {
  std::vector<double> x(static_cast<std::size_t>(c.length));
  for (int n = 0; n < c.length; ++n) x[static_cast<std::size_t>(n)] = sample(n, c.fs);
  return x;
}

// Every case's reference, from one run: count, then (lower, upper, power) per band, then
// the range's integral.
struct Reference {
  std::vector<std::vector<double>> bands;  // lower, upper, power, one triple after the other
  std::vector<double> range;
  bool ok = false;
};

// The result is cached for the process, a failed run included: ok then stays false and every case
// stops at its first assertion.
const Reference& reference() {
  static const Reference computed = [] {
    Reference r;
    std::vector<double> input;
    std::vector<std::string> arguments;
    for (const BandCase& c : cases()) {
      const std::vector<double> x = samplesOf(c);
      input.insert(input.end(), x.begin(), x.end());
      arguments.push_back(referenceCase(c));
    }
    const std::optional<std::vector<double>> values = test::scipyReference("bands", input, arguments);
    if (!values) return r;
    std::size_t at = 0;
    for (std::size_t i = 0; i < cases().size(); ++i) {
      if (at >= values->size()) return r;
      const auto count = static_cast<std::size_t>((*values)[at++]);
      // A case needs three values per band and one for the range. With a count of 10 read at index
      // 0, at is 1 and at least 32 values must be present.
      if (at + 3 * count + 1 > values->size()) return r;
      r.bands.emplace_back(values->begin() + static_cast<std::ptrdiff_t>(at),
                           values->begin() + static_cast<std::ptrdiff_t>(at + 3 * count));
      at += 3 * count;
      r.range.push_back((*values)[at++]);
    }
    // Leftover values would mean the counts and the layout disagree, so they also count as
    // failure.
    r.ok = at == values->size();
    return r;
  }();
  return computed;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

class BandsAgainstNumpy : public testing::TestWithParam<std::size_t> {};

TEST_P(BandsAgainstNumpy, EveryBandAgrees) {
  // Comes before reference(), which would otherwise start the interpreter.
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const BandCase& c = cases()[GetParam()];
  const Reference& ref = reference();
  ASSERT_TRUE(ref.ok) << "the reference failed";
  TempDir dir;
  std::string data;
  char buffer[40];
  for (const double v : samplesOf(c)) {
    // Seventeen significant digits bring a double back exactly, so rounding in the text cannot
    // cause a difference.
    std::snprintf(buffer, sizeof buffer, "%.17g\n", v);
    data += buffer;
  }
  const std::string input = dir.write("in.txt", data);
  const std::string output = dir.file("bands.out");
  std::snprintf(buffer, sizeof buffer, "%.17g", c.fs);
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {input, output, "-c", "1", "-f", buffer});
  const auto run = runProgram(taveloBinary(), arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;

  const bool tsv = std::find(c.options.begin(), c.options.end(), "--format=tsv") != c.options.end();
  std::istringstream in(test::readFile(output).bytes);
  std::vector<std::vector<double>> rows;
  // A negative start value cannot match a positive reference, so a missing range line fails the
  // test.
  double rangeMeanSquare = -1.0;
  bool header = false;
  for (std::string line; std::getline(in, line);) {
    constexpr std::string_view kRange = "# band range rms [unit]: ";
    // The file gives an rms and the reference a mean square, hence the squaring. This must precede
    // the skip of '#' lines, since the range line is one of them.
    if (line.starts_with(kRange)) rangeMeanSquare = std::pow(std::stod(line.substr(kRange.size())), 2.0);
    if (line.starts_with("#")) continue;
    if (!header) {
      header = true;
      continue;
    }
    std::vector<double> row;
    for (const std::string& field : split(line, tsv ? '\t' : ',')) row.push_back(std::stod(field));
    ASSERT_EQ(row.size(), 7u) << line;
    rows.push_back(row);
  }
  const std::vector<double>& expected = ref.bands[GetParam()];
  // Guards the indexing below, which reads three expected values per row.
  ASSERT_EQ(rows.size() * 3, expected.size()) << "band count";
  ASSERT_GT(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double lower = expected[3 * i], upper = expected[3 * i + 1], power = expected[3 * i + 2];
    EXPECT_NEAR(rows[i][1], lower, lower * 1e-13) << "band " << rows[i][0];
    EXPECT_NEAR(rows[i][4], upper, upper * 1e-13) << "band " << rows[i][0];
    EXPECT_NEAR(rows[i][5], power, power * 1e-9) << "band " << rows[i][0];
    // A relative power error of 1e-9 is about 4.3e-9 dB, so this absolute tolerance is consistent
    // with the one on power.
    EXPECT_NEAR(rows[i][6], 10.0 * std::log10(power), 1e-8) << "band " << rows[i][0];
  }
  const double range = ref.range[GetParam()];
  // Every case has a range entry; one that is not positive is not compared.
  if (range > 0.0) {
    EXPECT_NEAR(rangeMeanSquare, range, range * 1e-9);
  }
}

std::string caseName(const testing::TestParamInfo<std::size_t>& info) { return cases()[info.param].name; }

// The end of the range is exclusive, so a case added to cases() is picked up without a change
// here.
INSTANTIATE_TEST_SUITE_P(Cases, BandsAgainstNumpy, testing::Range<std::size_t>(0, cases().size()), caseName);

}  // namespace
}  // namespace tavelo
