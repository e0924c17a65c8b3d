// The built program with options: --accurate end to end against numpy's double FFT of
// the same samples, and command lines that cannot be used, refused with exit status 2
// before any file is touched.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

using test::sourceFile;

// A data file of two columns, time and a tone between bins, each value printed so that
// it reads back as the same float; and the padded float32 samples of column 2.
struct ToneFiles {
  std::string data;
  std::string samples;
};

ToneFiles writeTone(const TempDir& dir, int lines, int padded) {
  std::string text = "T: Tone between bins\nC: time volts\nU: s V\n";
  std::string raw;
  char buffer[64];
  for (int n = 0; n < padded; ++n) {
    float value = 0.0f;
    if (n < lines) {
      value = static_cast<float>(2.5 * std::sin(2.0 * M_PI * 1234.567 * n / padded) + 0.01 * std::cos(0.7 * n));
      std::snprintf(buffer, sizeof buffer, "%.6f\t%.9g\n", n / 1000.0, double(value));
      text += buffer;
    }
    raw.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  return {dir.write("tone.dat", text), dir.write("tone.f32", raw)};
}

struct LengthCase {
  const char* name;
  int lines;
  int padded;
};

class AccurateRun : public testing::TestWithParam<LengthCase> {};

TEST_P(AccurateRun, AgreesWithADoubleFftWhereTheLegacyRunDoesNot) {
  TempDir dir;
  const ToneFiles tone = writeTone(dir, GetParam().lines, GetParam().padded);
  const std::string accurate = dir.file("accurate.txt");
  const std::string legacy = dir.file("legacy.txt");
  const auto run = runProgram(taveloBinary(), {"--accurate", tone.data, accurate, "2", "1000"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  ASSERT_EQ(runProgram(taveloBinary(), {tone.data, legacy, "2", "1000", "x"}).exitStatus, 0);

  // The same header lines; the same line count.
  const std::string a = readFile(accurate).bytes;
  const std::string l = readFile(legacy).bytes;
  const auto headerOf = [](const std::string& text) {
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) at = text.find("\r\n", at) + 2;
    return text.substr(0, at);
  };
  EXPECT_EQ(headerOf(a), headerOf(l));
  EXPECT_NE(headerOf(a).find("T: Tone between bins\r\n"), std::string::npos);
  EXPECT_EQ(a.size(), l.size());

  const std::string script = sourceFile("tests/output/accurate_reference.py");
  const auto check = test::runPython(script, {tone.samples, accurate, legacy});
  ASSERT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
  std::istringstream figures(check.standardOutput);
  double worstRatio = -1.0;
  double legacyError = -1.0;
  figures >> worstRatio >> legacyError;
  ASSERT_FALSE(figures.fail()) << check.standardOutput;
  EXPECT_GE(worstRatio, 0.0);
  EXPECT_LE(worstRatio, 1.0);
  EXPECT_GT(legacyError, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AccurateRun,
                         testing::Values(LengthCase{"PaddedToTwoTo16", 60000, 1 << 16},
                                         LengthCase{"TwoTo20", 1 << 20, 1 << 20}),
                         test::RowName());

TEST(AccurateOptions, MayStandAnywhereAndNameTheFields) {
  TempDir dir;
  const std::string first = dir.file("first.txt");
  const std::string second = dir.file("second.txt");
  const std::string input = sourceFile("examples/tone.dat");
  ASSERT_EQ(runProgram(taveloBinary(), {input, first, "1", "8000", "--accurate"}).exitStatus, 0);
  ASSERT_EQ(runProgram(taveloBinary(), {"-f", "8000", "--accurate", "-c1", input, "--output", second}).exitStatus, 0);
  ASSERT_TRUE(readFile(first).exists);
  EXPECT_EQ(readFile(first).bytes, readFile(second).bytes);
  // On a tone of 512 samples the accurate file is another file than the legacy one.
  EXPECT_NE(readFile(first).bytes, readFile(sourceFile("tests/e2e/data/tone.expected")).bytes);
}

struct FailureCase {
  const char* name;
  const char* input;    // a file in the folder, written with `content`, or a path
  const char* content;  // nullptr: no file
  const char* output;   // in the folder, or an absolute path
  const char* column;
};

class AccurateFailure : public testing::TestWithParam<FailureCase> {};

// The same messages, in the same order, as the batch run without options gives, and
// exit status 1.
TEST_P(AccurateFailure, SaysWhatTheBatchRunSays) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string input = c.content == nullptr ? dir.file(c.input) : dir.write(c.input, c.content);
  const std::string output = c.output[0] == '/' ? std::string(c.output) : dir.file(c.output);
  const auto legacy = runProgram(taveloBinary(), {input, output, c.column, "10", "x"});
  const auto accurate = runProgram(taveloBinary(), {"--accurate", input, output, c.column, "10"});
  EXPECT_EQ(legacy.exitStatus, 1);
  EXPECT_EQ(accurate.exitStatus, 1);
  EXPECT_NE(accurate.standardError, "");
  EXPECT_EQ(accurate.standardError, legacy.standardError);
  if (c.output[0] != '/') {
    EXPECT_FALSE(readFile(output).exists);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AccurateFailure,
                         testing::Values(FailureCase{"MissingInput", "missing.dat", nullptr, "out.txt", "1"},
                                         FailureCase{"ShortLine", "in.dat", "1 2\n3\n", "out.txt", "2"},
                                         FailureCase{"OutputFolderMissing", "in.dat", "1\n2\n", "no/out.txt", "1"},
                                         FailureCase{"FullDisk", "in.dat", "1\n2\n", "/dev/full", "1"}),
                         test::RowName());

struct RefusedCase {
  const char* name;
  std::vector<std::string> options;  // after INPUT OUTPUT 1 8000
  std::string message;
};

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, ExitsWithTwoAndTouchesNoFile) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  const std::string output = dir.file("out.txt");
  std::vector<std::string> arguments = {sourceFile("examples/tone.dat"), output, "1", "8000"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError, "tavelo: " + c.message + "\n");
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    testing::Values(
        RefusedCase{"UnknownOption", {"--foo"}, "unknown option '--foo'; see 'tavelo --help'"},
        RefusedCase{"BadWindow", {"--window=foo"}, "invalid value 'foo' for --window; see 'tavelo --help'"},
        RefusedCase{"SegmentZero", {"--segment=0"}, "invalid value '0' for --segment; see 'tavelo --help'"},
        RefusedCase{"OverlapNotBelowSegment",
                    {"--segment=8", "--overlap=8"},
                    "invalid value '8' for --overlap (must be below the segment length 8); see 'tavelo --help'"},
        RefusedCase{"NfftBelowSegment",
                    {"--segment=8", "--nfft=4"},
                    "invalid value '4' for --nfft (must not be below the segment length 8); see 'tavelo --help'"},
        RefusedCase{"AnalysisOptionWithLegacyLayout",
                    {"--format=legacy", "--scaling=spectrum"},
                    "--scaling needs --format=csv or --format=tsv; see 'tavelo --help'"},
        RefusedCase{"FrequencyWithUnitWithAnOption",
                    {"--accurate", "-f", "8kHz"},
                    "invalid value '8kHz' for --frequency; see 'tavelo --help'"},
        RefusedCase{"ExtraField", {"x", "y", "--accurate"}, "unexpected argument 'y'; see 'tavelo --help'"},
        RefusedCase{"PeaksWithTheLegacyLayout",
                    {"--peaks", "--format=legacy"},
                    "--peaks needs --format=csv or --format=tsv; see 'tavelo --help'"}),
    test::RowName());

// "-" as OUTPUT is standard output: the same bytes the file gets, and no file named "-".
TEST(OptionsRun, DashWritesStandardOutput) {
  TempDir dir;
  const std::string input = dir.write("in.dat", "1\n2\n");
  const std::string file = dir.file("out.txt");
  ASSERT_EQ(runProgram(taveloBinary(), {"--accurate", input, file, "1", "10"}).exitStatus, 0);
  const auto run = runProgram(taveloBinary(), {"--accurate", input, "-", "1", "10"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, readFile(file).bytes);
  EXPECT_FALSE(std::filesystem::exists("-"));  // the program runs in the test's folder
}

// The peaks table goes to standard output, so the analysis file cannot go there too.
TEST(OptionsRun, PeaksAndTheAnalysisFileBothOnStandardOutputAreRefused) {
  const auto run =
      runProgram(taveloBinary(), {sourceFile("examples/tone.dat"), "-", "1", "8000", "--peaks", "--format=csv"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError,
            "tavelo: --peaks writes its table to standard output; give the analysis file an OUTPUT path\n");
  EXPECT_EQ(run.standardOutput, "");
}

TEST(OptionsRun, HelpAnywhereDocumentsTheOptions) {
  const auto run = runProgram(taveloBinary(), {"in.dat", "--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardOutput.find("--accurate"), std::string::npos);
  EXPECT_NE(run.standardOutput.find("Exit status"), std::string::npos);
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
}  // namespace tavelo
