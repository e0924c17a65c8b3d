/*
 * Checks what loadSamples makes of a data file: which lines count as data, how the chosen column
 * is read as floats, and how the values are padded with zeros to a power of two. Each row of the
 * two tables is written to a temporary file and loaded. The first table compares the samples and
 * counts of loads that succeed, the second the error and the empty set of loads that fail. Single
 * tests cover the widest line, a limit that is exactly met, and paths that cannot be opened, the
 * last with the serial loader too.
 */
#include "input/sample_loader.h"

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The real parts, and whether every imaginary part is 0.
std::vector<float> realParts(const std::vector<Complex>& samples) {
  std::vector<float> parts;
  for (const Complex& c : samples) parts.push_back(c.real());
  return parts;
}
bool imaginaryPartsZero(const std::vector<Complex>& samples) {
  // Negative zero compares equal to 0 and passes, a NaN does not, and an empty set gives true.
  for (const Complex& c : samples) {
    if (c.imag() != 0.0f) return false;
  }
  return true;
}

struct Case {
  const char* name;
  std::string content;
  // Columns count from 1; zero and negative numbers are allowed and take no line at all.
  int column;
  std::vector<float> values;  // the data lines taken, before padding
  // The size after padding: the smallest power of two that holds the values, and 1 when there are
  // none.
  int N;
};

class LoadSamples : public testing::TestWithParam<Case> {};

TEST_P(LoadSamples, TakesTheColumnAndPadsToAPowerOfTwo) {
  const Case& c = GetParam();
  test::TempDir dir;
  const LoadResult result = loadSamples(dir.write("data.dat", c.content), c.column);
  // Stops the test here on an error, since the set is only worth comparing after a successful
  // load.
  ASSERT_EQ(result.error, LoadError::none);
  const SampleSet& set = result.set;

  std::vector<float> expected = c.values;
  // Adds the zeros the loader must append: five values with N = 8 get three, which is also what
  // zerosPadded has to report.
  expected.resize(static_cast<std::size_t>(c.N), 0.0f);
  EXPECT_EQ(realParts(set.samples), expected);
  EXPECT_TRUE(imaginaryPartsZero(set.samples));
  EXPECT_EQ(set.N, c.N);
  EXPECT_EQ(set.dataPoints, static_cast<int>(c.values.size()));
  EXPECT_EQ(set.zerosPadded, c.N - static_cast<int>(c.values.size()));
}

const std::string kFiveLines = "1\n2\n3\n4\n5\n";

// In NumberSyntax a number ends where its syntax does, so "1e" gives 1 and "0x10" gives 0, while
// 1e39 is beyond the range of float and gives infinity. 16777217 is 2^24 + 1, halfway between two
// floats, and rounds to the even one, 16777216. In NonNumberCarriesThePreviousValue the six lines
// give six values, and the last two of the eight samples are padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSamples,
    testing::Values(Case{"EmptyFile", "", 1, {}, 1}, Case{"HeaderLinesOnly", "T: t\nC: a\nU: s\n", 1, {}, 1},
                    Case{"OneDataLine", "2.5\n", 1, {2.5f}, 1}, Case{"TwoDataLines", "1\n2\n", 1, {1.0f, 2.0f}, 2},
                    Case{"FiveDataLinesPadToEight", kFiveLines, 1, {1, 2, 3, 4, 5}, 8},
                    Case{"NineDataLinesPadToSixteen", kFiveLines + "6\n7\n8\n9\n", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 16},
                    Case{"HeaderLinesAnywhereAreSkipped", "T: t\n1\nS: 100\n2\nC: a\n", 1, {1, 2}, 2},
                    Case{"TimeWithAColonIsAHeaderLine", "5:00 3\n1 2\n", 2, {2.0f}, 1},
                    Case{"BlankAndSeparatorLinesSkipped", "T: t\n\n , \t\n1\n\n2\n \n", 1, {1, 2}, 2},
                    Case{"SecondColumnAmongSeparators", "   1.5, 2.5\t3.5\n", 2, {2.5f}, 1},
                    Case{"FieldsAfterTheColumnNeverLookedAt", "1.0 two words\n", 1, {1.0f}, 1},
                    Case{"CrLfLikeLf", "T: t\r\n1,2\r\n3,4\r\n", 2, {2.0f, 4.0f}, 2},
                    Case{"LastLineWithoutLineFeedNotTaken", "1\n2\n3", 1, {1.0f, 2.0f}, 2},
                    Case{"CtrlZEndsTheFile",
                         "1\n2\n\x1a"
                         "3\n4\n",
                         1,
                         {1.0f, 2.0f},
                         2},
                    Case{"NumberSyntax",
                         "-2.\n.5\n+1e3\n2.5E-2\n1.5abc\n1e\n0x10\n1e39\n",
                         1,
                         {-2.0f, 0.5f, 1000.0f, 0.025f, 1.5f, 1.0f, 0.0f, kInf},
                         8},
                    Case{"NegativeOverflow", "-1e39\n", 1, {-kInf}, 1},
                    Case{"CorrectlyRoundedToSingle", "0.1\n16777217\n", 1, {0.1f, 16777216.0f}, 2},
                    // A field that is not a number carries the previous line's value, 0 on the first.
                    Case{"NonNumberCarriesThePreviousValue", "abc\n2\nx\n-\n.\n3\n", 1, {0, 2, 2, 2, 2, 3}, 8},
                    Case{"ColumnZeroSkipsEveryLine", "1 2\n3 4\n", 0, {}, 1},
                    Case{"NegativeColumnSkipsEveryLine", "1 2\n3 4\n", -1, {}, 1},
                    // Each 1499-character piece of a long line is a data line of its own.
                    Case{"PiecesOfALongLineAreLines", "7" + std::string(1498, ' ') + "8\n", 1, {7.0f, 8.0f}, 2},
                    Case{"NulEndsTheLine", "1\0 2\n3 4\n"s, 1, {1.0f, 3.0f}, 2}),
    test::RowName());

// 750 one-character fields fill a 1499-character line, the most a line can have.
std::string widestLine() {
  std::string line = "1";
  // Each further field adds a separator and a digit, so the line has 1 + 749 * 2 = 1499
  // characters. Only the last field is 9, so a result of 9 proves that column 750 was taken and
  // not a neighbour.
  for (int i = 2; i <= 750; ++i) line += i == 750 ? " 9" : " 1";
  return line + "\n";
}

TEST(LoadSamples, TheLastFieldOfTheWidestLine) {
  test::TempDir dir;
  const LoadResult result = loadSamples(dir.write("wide.dat", widestLine()), 750);
  ASSERT_TRUE(result.ok());
  // One sample only: the line feed after a full piece leaves an empty line, which must be skipped
  // and not reported as too short for the column.
  EXPECT_EQ(realParts(result.set.samples), (std::vector<float>{9.0f}));
}

struct FailCase {
  const char* name;
  std::string content;
  int column;
  // Bounds the padded size as well as the number of data lines.
  std::size_t maxSamples;
  LoadError error;
};

class LoadSamplesFails : public testing::TestWithParam<FailCase> {};

TEST_P(LoadSamplesFails, SaysWhyAndGivesNoSet) {
  const FailCase& c = GetParam();
  test::TempDir dir;
  const LoadResult result = loadSamples(dir.write("data.dat", c.content), c.column, LoadLimits{c.maxSamples});
  EXPECT_EQ(result.error, c.error);
  // Holds even where good lines came before the bad one, so a caller never gets part of a file.
  EXPECT_TRUE(result.set.samples.empty());
}

// The default limit, for rows that must fail because of their column and not because of their
// size.
constexpr std::size_t kNoLimit = LoadLimits{}.maxSamples;

// The five lines fail under both limits for different reasons: with 4 the fifth value is already
// too many, with 5 all values fit but the padding to 8 does not. In ShortLineAfterGoodOnes the
// third line has a single field, so column 2 fails the whole load although the fourth line would
// do.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSamplesFails,
    testing::Values(FailCase{"ShortFirstLine", "1 2\n", 3, kNoLimit, LoadError::columnError},
                    FailCase{"ShortLineAfterGoodOnes", "1 2\n3 4\n5\n6 7\n", 2, kNoLimit, LoadError::columnError},
                    FailCase{"NulCutsTheLineShort", "1\0 2\n"s, 2, kNoLimit, LoadError::columnError},
                    FailCase{"ColumnBeyondTheWidestLine", widestLine(), 751, kNoLimit, LoadError::columnError},
                    FailCase{"MoreDataLinesThanTheLimit", kFiveLines, 1, 4, LoadError::noMemory},
                    FailCase{"PaddingBeyondTheLimit", kFiveLines, 1, 5, LoadError::noMemory}),
    test::RowName());

TEST(LoadSamples, AsManyDataLinesAsTheLimitAllows) {
  test::TempDir dir;
  // The limit is inclusive, and four values are already a power of two, so no padding pushes the
  // size past it.
  const LoadResult result = loadSamples(dir.write("data.dat", "1\n2\n3\n4\n"), 1, LoadLimits{4});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.set.N, 4);
  EXPECT_EQ(result.set.dataPoints, 4);
}

TEST(LoadSamples, AFileThatCannotBeOpenedIsNotOpened) {
  test::TempDir dir;
  const std::string missing = dir.file("missing.dat");
  // A missing file, a folder and a path of 300 characters must all give the same error from both
  // loaders.
  for (const std::string& path : {missing, dir.path().string(), std::string(300, 'p')}) {
    EXPECT_EQ(loadSamples(path, 1).error, LoadError::notOpened) << path;
    EXPECT_EQ(loadSamplesSerial(path, 1).error, LoadError::notOpened) << path;
  }
  // Checked after both loaders have tried the path, so neither may create the file while opening
  // it.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tavelo
