// The band file, the weighting and the dB reference through the built program: every
// input path (a file, standard input, a time column, many files into a folder), the
// physics a band level must show, and the refusals.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// A microphone's record in Pa: a tone of amplitude `amplitude` at `tone` Hz and a little
// deterministic noise, with a time column.
std::string microphone(int count, double fs, double tone, double amplitude) {
  std::string text = "T: Microphone\nC: time pressure\nU: s Pa\n";
  char line[80];
  for (int n = 0; n < count; ++n) {
    const double noise = std::sin(12.9898 * n) * 43758.5453;
    const double p = amplitude * std::sin(2.0 * M_PI * tone * n / fs) + 1e-4 * (noise - std::floor(noise) - 0.5);
    std::snprintf(line, sizeof line, "%.17g\t%.17g\n", n / fs, p);
    text += line;
  }
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows below the names row, split at commas.
std::vector<std::vector<std::string>> rowsOf(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  bool header = false;
  for (const std::string& line : linesOf(text)) {
    if (line.starts_with("#")) continue;
    if (!header) {
      header = true;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

std::string headerOf(const std::string& text) {
  for (const std::string& line : linesOf(text)) {
    if (!line.starts_with("#")) return line;
  }
  return "";
}

// The value of a description line "# KEY: value", or nothing.
std::optional<std::string> described(const std::string& text, const std::string& key) {
  for (const std::string& line : linesOf(text)) {
    if (line.starts_with("# " + key + ": ")) return line.substr(key.size() + 4);
  }
  return std::nullopt;
}

// The file without its '# input:' line, which names the input as it was given.
std::string withoutInputLine(const std::string& text) {
  std::string out;
  for (const std::string& line : linesOf(text)) {
    if (!line.starts_with("# input: ")) out += line + "\n";
  }
  return out;
}

class BandsRun : public testing::Test {
 protected:
  test::ProgramResult run(std::vector<std::string> arguments) { return runProgram(taveloBinary(), arguments); }
  std::string bandsOf(const std::vector<std::string>& options, const std::string& input) {
    const std::string output = dir_.file("out.csv");
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {input, output});
    const auto result = run(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    return readFile(output).bytes;
  }
  TempDir dir_;
};

// A tone of amplitude A at a mid-band frequency reads 20 log10(A / sqrt(2) / ref) in its
// band, through the flat-top window, and at least 40 dB less two bands away.
TEST_F(BandsRun, ToneReadsItsLevelReTheReference) {
  const double amplitude = 0.5;  // Pa
  const std::string input = dir_.write("mic.txt", microphone(1 << 16, 48000.0, 1000.0, amplitude));
  const std::string text = bandsOf({"--bands=third-octave", "--segment=16384", "--window=flattop",
                                    "--db-reference=2e-5", "-c", "pressure", "-f", "48000"},
                                   input);
  EXPECT_EQ(headerOf(text),
            "band,lower [Hz],mid-band [Hz],nominal [Hz],upper [Hz],power [Pa^2],level [dB re (2e-05 Pa)^2]");
  EXPECT_EQ(described(text, "weighting"), "Z");
  EXPECT_EQ(described(text, "dB reference"), "2e-05 Pa");
  EXPECT_EQ(described(text, "bands"), "third-octave");
  EXPECT_EQ(described(text, "window"), "flattop");
  EXPECT_EQ(described(text, "segment length"), "16384");
  const double expected = 20.0 * std::log10(amplitude / std::sqrt(2.0) / 2e-5);
  std::map<int, double> levels;
  double total = 0.0;
  for (const auto& row : rowsOf(text)) {
    ASSERT_EQ(row.size(), 7u);
    levels[std::stoi(row[0])] = std::stod(row[6]);
    total += std::stod(row[5]);
  }
  ASSERT_TRUE(levels.count(0) && levels.count(-2) && levels.count(2));
  EXPECT_NEAR(levels[0], expected, 0.01);
  EXPECT_LT(levels[-2], expected - 40.0);
  EXPECT_LT(levels[2], expected - 40.0);
  EXPECT_NEAR(std::stod(described(text, "total power [Pa^2]").value()), total, total * 1e-12);
  EXPECT_NEAR(std::stod(described(text, "total level [dB re (2e-05 Pa)^2]").value()), 10.0 * std::log10(total / 4e-10),
              1e-9);
}

// The A weighting at 100 Hz is -19.1 dB: a 100 Hz tone's band drops by that much.
TEST_F(BandsRun, WeightingLowersALowTone) {
  const std::string input = dir_.write("mic.txt", microphone(1 << 16, 48000.0, 100.0, 1.0));
  const std::vector<std::string> common = {
      "--bands=third-octave", "--segment=32768", "--window=flattop", "-c", "2", "-f", "48000"};
  const auto levelAt = [&](const std::string& text, int band) {
    for (const auto& row : rowsOf(text)) {
      if (std::stoi(row[0]) == band) return std::stod(row[6]);
    }
    ADD_FAILURE() << "no band " << band;
    return 0.0;
  };
  const std::string flat = bandsOf(common, input);
  std::vector<std::string> weighted = common;
  weighted.push_back("--weighting=A");
  const std::string a = bandsOf(weighted, input);
  EXPECT_EQ(described(a, "weighting"), "A");
  EXPECT_NEAR(levelAt(a, -10) - levelAt(flat, -10), -19.1, 0.1);
  weighted.back() = "--weighting=C";
  EXPECT_NEAR(levelAt(bandsOf(weighted, input), -10) - levelAt(flat, -10), -0.3, 0.1);
}

// The weighting applies to a spectrum file too: every value times the power factor, and
// the description says so. Without --weighting there is no such line.
TEST_F(BandsRun, WeightingAppliesToTheSpectrumFile) {
  const std::string input = dir_.write("mic.txt", microphone(4096, 8000.0, 440.0, 1.0));
  const std::string plain = bandsOf({"--segment=512", "-c", "2", "-f", "8000"}, input);
  const std::string weighted = bandsOf({"--segment=512", "--weighting=A", "-c", "2", "-f", "8000"}, input);
  EXPECT_EQ(described(plain, "weighting"), std::nullopt);
  EXPECT_EQ(described(weighted, "weighting"), "A");
  const auto p = rowsOf(plain);
  const auto w = rowsOf(weighted);
  ASSERT_EQ(p.size(), w.size());
  ASSERT_EQ(p.size(), 257u);
  // 1 kHz is bin 64: unchanged; 0 Hz is removed; bin 6 (93.75 Hz) loses A's -20.052 dB there.
  EXPECT_EQ(p[64][1], w[64][1]);
  EXPECT_EQ(std::stod(w[0][1]), 0.0);
  EXPECT_NEAR(std::stod(w[6][2]) - std::stod(p[6][2]), -20.052, 0.001);
  // A lifts nothing by more than its +1.27 dB near 2.5 kHz.
  for (std::size_t k = 1; k < p.size(); ++k) EXPECT_LE(std::stod(w[k][2]) - std::stod(p[k][2]), 1.28) << k;
}

// The dB reference moves every dB of the spectrum file by 20 log10(X) and names itself.
TEST_F(BandsRun, DecibelReferenceInTheSpectrumFile) {
  const std::string input = dir_.write("mic.txt", microphone(4096, 8000.0, 440.0, 1.0));
  const std::string plain = bandsOf({"--segment=512", "-c", "2", "-f", "8000"}, input);
  const std::string referenced = bandsOf({"--segment=512", "--db-reference=2e-5", "-c", "2", "-f", "8000"}, input);
  EXPECT_EQ(headerOf(plain), "frequency [Hz],psd [Pa^2/Hz],psd_db [dB(Pa^2/Hz)]");
  EXPECT_EQ(headerOf(referenced), "frequency [Hz],psd [Pa^2/Hz],psd_db [dB re (2e-05 Pa)^2/Hz]");
  const auto p = rowsOf(plain);
  const auto r = rowsOf(referenced);
  ASSERT_EQ(p.size(), r.size());
  for (std::size_t k = 1; k < p.size(); ++k) {
    EXPECT_EQ(p[k][1], r[k][1]);
    EXPECT_NEAR(std::stod(r[k][2]), std::stod(p[k][2]) + 93.979400086720375, 1e-9) << k;
  }
}

// --scaling=spectrum gives the density's bands: the spectrum over the noise bandwidth.
TEST_F(BandsRun, SpectrumScalingGivesTheSameBands) {
  const std::string input = dir_.write("mic.txt", microphone(20000, 8000.0, 440.0, 1.0));
  const auto density = rowsOf(bandsOf({"--bands=octave", "--segment=1024", "-c", "2", "-f", "8000"}, input));
  const auto spectrum =
      rowsOf(bandsOf({"--bands=octave", "--segment=1024", "--scaling=spectrum", "-c", "2", "-f", "8000"}, input));
  ASSERT_EQ(density.size(), spectrum.size());
  ASSERT_GE(density.size(), 5u);
  for (std::size_t i = 0; i < density.size(); ++i) {
    const double d = std::stod(density[i][5]);
    EXPECT_NEAR(std::stod(spectrum[i][5]), d, d * 1e-12) << density[i][0];
  }
}

// Standard input (Welch streams it), a time column (read whole) and the file give the
// same bands; so does --output-dir.
TEST_F(BandsRun, EveryInputPathGivesTheSameBands) {
  const std::string data = microphone(30000, 8000.0, 440.0, 1.0);
  const std::string input = dir_.write("mic.txt", data);
  const std::vector<std::string> options = {"--bands=1/6", "--segment=2048", "--band-range=100:2000", "-c", "2"};
  std::vector<std::string> fromFile = options;
  fromFile.insert(fromFile.end(), {"-f", "8000"});
  const std::string reference = withoutInputLine(bandsOf(fromFile, input));
  ASSERT_TRUE(described(reference, "band range rms [Pa]"));

  std::vector<std::string> fromStdin = fromFile;
  fromStdin.insert(fromStdin.end(), {"-", "-"});
  const auto piped = runProgram(taveloBinary(), fromStdin, [&] { return test::pipeInto(0, data); });
  ASSERT_EQ(piped.exitStatus, 0) << piped.standardError;
  EXPECT_EQ(withoutInputLine(piped.standardOutput), reference);

  std::vector<std::string> fromTimes = options;
  fromTimes.insert(fromTimes.end(), {"-f", "from-column:time"});
  EXPECT_EQ(withoutInputLine(bandsOf(fromTimes, input)), reference);

  const std::string second = dir_.write("second.txt", data);
  std::vector<std::string> many = fromFile;
  many.insert(many.end(), {"--output-dir=" + dir_.file("bands"), input, second});
  const auto folder = run(many);
  ASSERT_EQ(folder.exitStatus, 0) << folder.standardError;
  EXPECT_EQ(withoutInputLine(readFile(dir_.file("bands/mic.csv")).bytes), reference);
  EXPECT_EQ(withoutInputLine(readFile(dir_.file("bands/second.csv")).bytes), reference);
}

// A picture beside the band file shows the density with the dB reference on its axis.
TEST_F(BandsRun, PlotAxisNamesTheReference) {
  const std::string input = dir_.write("mic.txt", microphone(4096, 8000.0, 440.0, 1.0));
  const std::string picture = dir_.file("psd.svg");
  bandsOf({"--segment=512", "--db-reference=2e-5", "--plot=" + picture, "--db", "-c", "2", "-f", "8000"}, input);
  const std::string svg = readFile(picture).bytes;
  EXPECT_NE(svg.find("dB re (2e-05 Pa)^2/Hz"), std::string::npos);
}

// A resolution too coarse for any band fails the run with one message; so does a band
// range above half the sampling frequency. No file is left.
struct RunRefusal {
  const char* name;
  int samples;
  std::vector<std::string> options;
  const char* message;
};

class BandsRunRefusal : public testing::TestWithParam<RunRefusal> {};

TEST_P(BandsRunRefusal, OneMessageAndExitOne) {
  const RunRefusal& c = GetParam();
  TempDir dir;
  const std::string input = dir.write("mic.txt", microphone(c.samples, 1000.0, 100.0, 1.0));
  const std::string output = dir.file("out.csv");
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {input, output, "-c", "2", "-f", "1000"});
  const auto result = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, std::string("tavelo: ") + c.message + "\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandsRunRefusal,
    testing::Values(RunRefusal{"NoOctaveFits",
                               4,
                               {"--bands=octave"},
                               "--bands: no octave band lies between the frequency resolution (250 Hz, fs/nfft) and "
                               "half the sampling frequency (500 Hz); a longer record, --segment or --nfft gives a "
                               "finer resolution"},
                    RunRefusal{"NoThirdFitsASegment",
                               1000,
                               {"--bands=third-octave", "--segment=2"},
                               "--bands: no third-octave band lies between the frequency resolution (500 Hz, fs/nfft) "
                               "and half the sampling frequency (500 Hz); a longer record, --segment or --nfft gives a "
                               "finer resolution"},
                    RunRefusal{"RangeAboveNyquist",
                               1000,
                               {"--bands=octave", "--band-range=10:600"},
                               "--band-range=10:600 reaches above half the sampling frequency (500 Hz)"}),
    test::RowName());

// Command lines refused before any file is touched: exit 2, one line naming the option.
struct ParseRefusal {
  const char* name;
  std::vector<std::string> options;
  const char* message;
};

class BandsParseRefusal : public testing::TestWithParam<ParseRefusal> {};

TEST_P(BandsParseRefusal, ExitTwoAndNothingWritten) {
  const ParseRefusal& c = GetParam();
  TempDir dir;
  const std::string output = dir.file("out.csv");
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {dir.file("missing.txt"), output, "-c", "2", "-f", "1000"});
  const auto result = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.standardError, std::string("tavelo: ") + c.message + "; see 'tavelo --help'\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandsParseRefusal,
    testing::Values(
        ParseRefusal{"UnknownBandSet",
                     {"--bands=1/5"},
                     "invalid value '1/5' for --bands (octave, third-octave or 1/N for N 1, 3, 6, 12 or 24)"},
        ParseRefusal{"UnknownWeighting", {"--weighting=B"}, "invalid value 'B' for --weighting (A, C or Z)"},
        ParseRefusal{"RangeBackwards",
                     {"--bands=octave", "--band-range=5:4"},
                     "invalid value '5:4' for --band-range (F1:F2 in hertz, 0 <= F1 < F2)"},
        ParseRefusal{"RangeNegative",
                     {"--bands=octave", "--band-range=-1:4"},
                     "invalid value '-1:4' for --band-range (F1:F2 in hertz, 0 <= F1 < F2)"},
        ParseRefusal{"RangeOneNumber",
                     {"--bands=octave", "--band-range=20"},
                     "invalid value '20' for --band-range (F1:F2 in hertz, 0 <= F1 < F2)"},
        ParseRefusal{"RangeWithoutBands", {"--band-range=20:200"}, "--band-range needs --bands"},
        ParseRefusal{"ReferenceZero", {"--db-reference=0"}, "invalid value '0' for --db-reference (a number above 0)"},
        ParseRefusal{
            "ReferenceInfinite", {"--db-reference=inf"}, "invalid value 'inf' for --db-reference (a number above 0)"},
        ParseRefusal{"ReferenceText", {"--db-reference=x"}, "invalid value 'x' for --db-reference (a number above 0)"},
        ParseRefusal{"BandsInTheLegacyLayout",
                     {"--format=legacy", "--bands=octave"},
                     "--bands needs --format=csv or --format=tsv"},
        ParseRefusal{"BandsWithAccurate",
                     {"--accurate", "--bands=octave"},
                     "--accurate writes the legacy layout; it cannot be combined with --bands"}),
    test::RowName());

}  // namespace
}  // namespace tavelo
