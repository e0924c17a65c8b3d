// The built program with options: --accurate end to end against numpy's double FFT of
// the same samples, and command lines that cannot be used, refused with exit status 2
// before any file is touched.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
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
// exit status 1, for the failures both readings word alike (a short line is worded by the
// analysis reader: tests/e2e/legacy_layout_reading_test.cc).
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

// A command line that cannot be used is refused before any file is opened. INPUT is a
// FIFO that nobody writes, so a run that opened it would wait for ever: the alarm ends
// such a run (exit status -1) instead of letting the test hang. Every other path lies in
// the folder, which must hold nothing but the FIFO afterwards. "@in" stands for the FIFO,
// "@dir" for the folder.
struct UnusableCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string option;  // the option (or field) the message names
};

class UnusableCommandLine : public testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableCommandLine, IsRefusedBeforeAnyFileIsOpened) {
  const UnusableCase& c = GetParam();
  TempDir dir;
  const std::string fifo = dir.file("in.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    std::string expanded = argument;
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"@in", fifo}, {"@dir", dir.path()}}) {
      if (const std::size_t at = expanded.find(mark); at != std::string::npos) expanded.replace(at, mark.size(), path);
    }
    arguments.push_back(expanded);
  }
  const auto run = runProgram(taveloBinary(), arguments, [] {
    alarm(10);
    return true;
  });
  EXPECT_EQ(run.exitStatus, 2) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_TRUE(run.standardError.starts_with("tavelo: ")) << run.standardError;
  EXPECT_TRUE(run.standardError.ends_with("; see 'tavelo --help'\n")) << run.standardError;
  EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << run.standardError;
  EXPECT_NE(run.standardError.find(c.option), std::string::npos) << run.standardError;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"in.fifo"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableCommandLine,
    testing::Values(
        UnusableCase{"UnknownOption", {"@in", "@dir/o.csv", "1", "8", "--foo"}, "'--foo'"},
        UnusableCase{"PeaksCountAfterABlank", {"--peaks", "5", "@in", "-c", "x", "-f", "100"}, "--peaks=5"},
        UnusableCase{"PeaksAndTheFileOnStandardOutput", {"@in", "-", "1", "8", "--peaks"}, "--peaks"},
        UnusableCase{"PeaksAndAFormatWithoutOutput", {"@in", "-c1", "-f8", "--peaks", "--format=csv"}, "--peaks"},
        UnusableCase{"EmptyOutputOption", {"@in", "-c1", "-f8", "--format=csv", "-o", ""}, "--output"},
        UnusableCase{"EmptyOutputAfterEquals", {"@in", "-c1", "-f8", "--window=hann", "--output="}, "--output"},
        UnusableCase{"EmptyOutputField", {"@in", "", "1", "8", "--format=tsv"}, "OUTPUT"},
        UnusableCase{"EmptyOutputOfTheLegacyLayout", {"--accurate", "@in", "", "1", "8"}, "OUTPUT"},
        UnusableCase{"SeparatorCommentMarkWithCsv",
                     {"@in", "@dir/o.csv", "1", "8", "--format=csv", "--separator=#"},
                     "--separator"},
        UnusableCase{
            "SeparatorWithCtrlZ", {"@in", "@dir/o.csv", "1", "8", "--format=csv", "--separator=;\x1a"}, "--separator"},
        UnusableCase{"SeparatorQuote", {"@in", "@dir/o.txt", "1", "8", "--accurate", "--separator=\""}, "--separator"},
        UnusableCase{"SeparatorDigit", {"@in", "@dir/o.csv", "1", "8", "--separator=5"}, "--separator"},
        UnusableCase{"CommaSeparatorWithDecimalComma",
                     {"@in", "@dir/o.csv", "1", "8", "--separator=,", "--decimal-comma"},
                     "--separator"},
        UnusableCase{"PlotWithoutName", {"@in", "@dir/o.csv", "1", "8", "--plot=@dir/.svg"}, "--plot"},
        UnusableCase{"PlotWithAccurate", {"@in", "@dir/o.txt", "1", "8", "--accurate", "--plot=@dir/p.svg"}, "--plot"},
        UnusableCase{"PlotSizeTooSmall",
                     {"@in", "@dir/o.csv", "1", "8", "--plot=@dir/p.svg", "--plot-size=15x16"},
                     "--plot-size"},
        UnusableCase{"OutputDirEmpty", {"--output-dir=", "-c1", "-f8", "@in"}, "--output-dir"},
        UnusableCase{"FrequencyBelowTheFloatRangeInTheLegacyLayout",
                     {"--accurate", "@in", "@dir/o.txt", "1", "1e-50"},
                     "FREQUENCY"},
        UnusableCase{
            "FrequencyBeyondTheDoubleRange", {"@in", "@dir/o.csv", "1", "-f", "1e400", "--format=csv"}, "--frequency"},
        UnusableCase{"AnalysisOptionWithTheLegacyLayout",
                     {"@in", "@dir/o.txt", "1", "8", "--format=legacy", "--window=hann"},
                     "--window"},
        UnusableCase{"AccurateWithCsv", {"@in", "@dir/o.csv", "1", "8", "--accurate", "--format=csv"}, "--accurate"},
        UnusableCase{
            "OverlapNotBelowSegment", {"@in", "@dir/o.csv", "1", "8", "--segment=4", "--overlap=4"}, "--overlap"},
        UnusableCase{"ViewOptionWithoutPlot", {"@in", "@dir/o.csv", "1", "8", "--format=csv", "--db"}, "--db"}),
    test::RowName());

// Command lines at the edges of what is accepted run to the end.
struct UsableCase {
  const char* name;
  std::vector<std::string> arguments;  // after INPUT; "@dir" for the folder
  std::string made;                    // a file the run makes in the folder, or empty
  std::string printed;                 // a text standard output holds, or empty
};

class UsableCommandLine : public testing::TestWithParam<UsableCase> {};

TEST_P(UsableCommandLine, Runs) {
  const UsableCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> arguments = {dir.write("5", "1\n2\n3\n4\n5\n6\n7\n8\n")};
  for (const std::string& argument : c.arguments) {
    std::string expanded = argument;
    if (const std::size_t at = expanded.find("@dir"); at != std::string::npos) expanded.replace(at, 4, dir.path());
    arguments.push_back(expanded);
  }
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  if (!c.made.empty()) {
    EXPECT_TRUE(readFile(dir.file(c.made)).exists) << c.made;
  }
  EXPECT_NE(run.standardOutput.find(c.printed), std::string::npos) << run.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsableCommandLine,
    testing::Values(
        UsableCase{"SmallestPlot", {"@dir/o.csv", "1", "8", "--plot=@dir/p.svg", "--plot-size=16x16"}, "p.svg", ""},
        UsableCase{
            "TinyFrequencyInCsv", {"-c1", "-f", "1e-50", "--format=csv"}, "", "# sampling frequency [Hz]: 1e-50\n"},
        UsableCase{
            "HugeFrequencyInTsv", {"-c1", "-f", "1e300", "--format=tsv"}, "", "# sampling frequency [Hz]: 1e+300\n"},
        UsableCase{"PeaksWithTheirCountAfterEquals", {"-c1", "-f8", "--peaks=5"}, "", "# frequency [Hz]"},
        UsableCase{"SemicolonAndBlankSeparators", {"@dir/o.csv", "1", "8", "--separator=; "}, "o.csv", ""}),
    test::RowName());

// -f from-column:NAME takes the time column by its name, as -c takes the data column.
TEST(OptionsRun, FrequencyFromATimeColumnNamedInTheNamesRow) {
  TempDir dir;
  const std::string input = dir.write("t.csv", "time,volts\n0,1\n0.125,2\n0.25,3\n0.375,4\n0.5,5\n");
  const auto run = runProgram(taveloBinary(), {input, "-c", "volts", "-f", "from-column:time", "--format=csv"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("# sampling frequency [Hz]: 8\n"), std::string::npos) << run.standardOutput;
}

// A file named as a number after --peaks is written as a path.
TEST(OptionsRun, AFileNamedAsANumberFollowsPeaksAsAPath) {
  TempDir dir;
  dir.write("5", "1\n2\n3\n4\n5\n6\n7\n8\n");
  const auto refused = runProgram(taveloBinary(), {"--peaks", "5", "-c1", "-f8"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.standardError.find("write --peaks=5 for a count, or ./5 for a file named 5"), std::string::npos)
      << refused.standardError;
  const auto run = runProgram(taveloBinary(), {"--peaks", dir.file("5"), "-c1", "-f8"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("# frequency [Hz]"), std::string::npos);
}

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
            "tavelo: --peaks writes its table to standard output; give the analysis file an OUTPUT path; see "
            "'tavelo --help'\n");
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
