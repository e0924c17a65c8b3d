// A run with options that writes the legacy layout (--format=legacy, or --accurate) reads
// its input by the analysis mode's rules: the missing-value rules, names, separators, the
// decimal comma, the time column and the last line without a line feed are honoured, and
// a field that is no number is an error naming its line.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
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

// The lines of a legacy spectrum file, CR LF removed.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

// Field `index` (from 0) of a spectrum line.
double fieldOf(const std::string& line, int index) {
  const char* p = line.c_str();
  char* end = nullptr;
  double value = 0.0;
  for (int i = 0; i <= index; ++i, p = end) value = std::strtod(p, &end);
  return value;
}

struct ReadingCase {
  const char* name;
  const char* content;
  std::vector<std::string> options;  // after INPUT -o OUTPUT
  int bin;                           // the spectrum line checked, from 0
  double legacyMagnitude;            // --format=legacy
  double accurateMagnitude;          // --accurate
  std::vector<std::string> header;   // header lines the file holds
};

class LegacyLayoutReading : public testing::TestWithParam<ReadingCase> {};

TEST_P(LegacyLayoutReading, HonoursTheAnalysisRules) {
  const ReadingCase& c = GetParam();
  TempDir dir;
  const std::string input = dir.write("in.dat", c.content);
  for (const char* layout : {"--format=legacy", "--accurate"}) {
    SCOPED_TRACE(layout);
    const std::string output = dir.file("out.txt");
    std::vector<std::string> arguments = {input, "-o", output, layout};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const test::ProgramResult run = runProgram(taveloBinary(), arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const std::vector<std::string> lines = linesOf(readFile(output).bytes);
    ASSERT_GT(lines.size(), static_cast<std::size_t>(4 + c.bin));
    const bool accurate = std::string(layout) == "--accurate";
    EXPECT_EQ(fieldOf(lines[static_cast<std::size_t>(4 + c.bin)], 1),
              accurate ? c.accurateMagnitude : c.legacyMagnitude);
    for (const std::string& line : c.header) {
      EXPECT_NE(std::find(lines.begin(), lines.begin() + 4, line), lines.begin() + 4) << line;
    }
  }
}

const std::vector<std::string> kOneAtEight = {"-c", "1", "-f", "8"};

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyLayoutReading,
    testing::Values(
        // (1 + 0 + 3 + 4) / 4; the previous-value rule gives (1 + 1 + 3 + 4) / 4.
        ReadingCase{"MissingZero", "1\nNA\n3\n4\n", with(kOneAtEight, {"--missing=zero"}), 0, 2.0, 2.0, {}},
        ReadingCase{"MissingPrevious", "1\nNA\n3\n4\n", with(kOneAtEight, {"--missing=previous"}), 0, 2.25, 2.25, {}},
        // 2^24 + 1 is no float: rounded first, the samples are all 2^24 and the 2 Hz bin is 0.
        ReadingCase{"DoublesBeforeRounding",
                    "16777217\n16777216\n16777217\n16777216\n",
                    {"-c", "1", "-f", "4"},
                    2,
                    0.0,
                    0.5,
                    {}},
        ReadingCase{"LastLineWithoutLineFeed", "1\n2\n3\n6", kOneAtEight, 0, 3.0, 3.0, {}},
        ReadingCase{"ColumnByName",
                    "time,signal\n0,2\n1,4\n",
                    {"-c", "signal", "-f", "8"},
                    0,
                    3.0,
                    3.0,
                    {"C: frequency signalMag signalPower signalArea signalReal signalImag"}},
        ReadingCase{
            "QuotedNameAndUnits",
            "T: Deck\nC: t \"strain gauge\"\nU: s um/m\n0 2\n1 4\n",
            {"-c", "2", "-f", "8"},
            0,
            3.0,
            3.0,
            {"T: Deck",
             "C: frequency strain gaugeMag strain gaugePower strain gaugeArea strain gaugeReal strain gaugeImag",
             "U: *hertz* *um/m* *um/m_um/m* *um/m_sec* *um/m* *j_um/m* "}},
        ReadingCase{"Separator", "1;2\n3;6\n", {"-c", "2", "-f", "8", "--separator=;"}, 0, 4.0, 4.0, {}},
        ReadingCase{"DecimalComma", "1,5\n2,5\n", with(kOneAtEight, {"--decimal-comma"}), 0, 2.0, 2.0, {}},
        ReadingCase{"FrequencyFromColumn",
                    "0 1\n0.5 3\n1 1\n1.5 3\n",
                    {"-c", "2", "-f", "from-column:1"},
                    0,
                    2.0,
                    2.0,
                    {"S: sampling frequency = 2Hz"}},
        ReadingCase{"TitleFromTheTable", "T: Gearbox run 3\n1\n3\n", kOneAtEight, 0, 2.0, 2.0, {"T: Gearbox run 3"}}),
    test::RowName());

// On the example files (header lines, names, units, numbers that round alike by either
// reading) a legacy-format run with options writes the five-field run's file.
TEST(LegacyLayoutReadingExamples, WriteTheFiveFieldRunsFile) {
  TempDir dir;
  for (const auto& [example, column, frequency] :
       {std::tuple{"tone.dat", "1", "1000"}, {"bridge.dat", "2", "100"}, {"gearbox.dat", "2", "1000"}}) {
    SCOPED_TRACE(example);
    const std::string input = test::sourceFile(std::string("examples/") + example);
    const std::string five = dir.file("five.txt");
    const std::string options = dir.file("options.txt");
    ASSERT_EQ(runProgram(taveloBinary(), {input, five, column, frequency, "x"}).exitStatus, 0);
    ASSERT_EQ(
        runProgram(taveloBinary(), {input, "-o", options, "-c", column, "-f", frequency, "--format=legacy"}).exitStatus,
        0);
    const test::FileContent expected = readFile(five);
    ASSERT_TRUE(expected.exists);
    EXPECT_TRUE(readFile(options).bytes == expected.bytes);
  }
}

// A field that is no number, without --missing, ends the run before any file is written,
// with the reader's message naming the line, in both layouts.
TEST(LegacyLayoutReadingErrors, NotANumberNamesItsLine) {
  TempDir dir;
  const std::string input = dir.write("in.dat", "1\nNA\n3\n4\n");
  for (const char* layout : {"--format=legacy", "--accurate"}) {
    SCOPED_TRACE(layout);
    const std::string output = dir.file("out.txt");
    const test::ProgramResult run = runProgram(taveloBinary(), {input, "-o", output, layout, "-c", "1", "-f", "8"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "tavelo: line 2: column 1 is \"NA\", not a number\n");
    EXPECT_FALSE(readFile(output).exists);
  }
}

}  // namespace
}  // namespace tavelo
