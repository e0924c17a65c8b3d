#include "input/sample_loader.h"

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/messages.h"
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
  for (const Complex& c : samples) {
    if (c.imag() != 0.0f) return false;
  }
  return true;
}

// A record that already holds a loaded set of three samples, padded to four, and the
// header of that load: a failed load must leave all of it exactly so.
RunSettings previouslyLoaded(const std::string& path, int column) {
  RunSettings settings;
  settings.inputPath = path;
  settings.column = column;
  settings.frequency = 250.0f;
  settings.titleText = "current title";
  settings.titleSeen = true;
  settings.samples = {Complex(7.0f), Complex(8.0f), Complex(9.0f), Complex(0.0f)};
  settings.N = 4;
  settings.dataPoints = 3;
  settings.zerosPadded = 1;
  settings.loaded = LoadedHeader{"earlier title", true, "a, b", true, "s, m", true, 2, 50.0f};
  return settings;
}

void expectPreviousSetIntact(const RunSettings& s) {
  EXPECT_EQ(realParts(s.samples), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
  EXPECT_EQ(s.N, 4);
  EXPECT_EQ(s.dataPoints, 3);
  EXPECT_EQ(s.zerosPadded, 1);
  EXPECT_EQ(s.loaded.titleText, "earlier title");
  EXPECT_EQ(s.loaded.column, 2);
  EXPECT_EQ(s.loaded.frequency, 50.0f);
}

struct Case {
  const char* name;
  std::string content;
  int column;
  std::vector<float> values;  // the data lines taken, before padding
  int N;
};

class LoadSamples : public testing::TestWithParam<Case> {};

TEST_P(LoadSamples, TakesTheColumnAndPadsToAPowerOfTwo) {
  const Case& c = GetParam();
  test::TempDir dir;
  RunSettings settings = previouslyLoaded(dir.write("data.dat", c.content), c.column);
  RecordingSink sink;
  ASSERT_TRUE(loadSamples(settings, sink));
  EXPECT_TRUE(sink.messages.empty());

  std::vector<float> expected = c.values;
  expected.resize(static_cast<std::size_t>(c.N), 0.0f);
  EXPECT_EQ(realParts(settings.samples), expected);
  EXPECT_TRUE(imaginaryPartsZero(settings.samples));
  EXPECT_EQ(settings.N, c.N);
  EXPECT_EQ(settings.dataPoints, static_cast<int>(c.values.size()));
  EXPECT_EQ(settings.zerosPadded, c.N - static_cast<int>(c.values.size()));
}

const std::string kFiveLines = "1\n2\n3\n4\n5\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSamples,
    testing::Values(
        Case{"EmptyFile", "", 1, {}, 1},
        Case{"HeaderLinesOnly", "T: t\nC: a\nU: s\n", 1, {}, 1},
        Case{"OneDataLine", "2.5\n", 1, {2.5f}, 1},
        Case{"TwoDataLines", "1\n2\n", 1, {1.0f, 2.0f}, 2},
        Case{"FiveDataLinesPadToEight", kFiveLines, 1, {1, 2, 3, 4, 5}, 8},
        Case{"NineDataLinesPadToSixteen", kFiveLines + "6\n7\n8\n9\n", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 16},
        Case{"HeaderLinesAnywhereAreSkipped", "T: t\n1\nS: 100\n2\nC: a\n", 1, {1, 2}, 2},
        Case{"TimeWithAColonIsAHeaderLine", "5:00 3\n1 2\n", 2, {2.0f}, 1},
        Case{"BlankAndSeparatorLinesSkipped", "T: t\n\n , \t\n1\n\n2\n \n", 1, {1, 2}, 2},
        Case{"SecondColumnAmongSeparators", "   1.5, 2.5\t3.5\n", 2, {2.5f}, 1},
        Case{"FieldsAfterTheColumnNeverLookedAt", "1.0 two words\n", 1, {1.0f}, 1},
        Case{"CrLfLikeLf", "T: t\r\n1,2\r\n3,4\r\n", 2, {2.0f, 4.0f}, 2},
        Case{"LastLineWithoutLineFeedNotTaken", "1\n2\n3", 1, {1.0f, 2.0f}, 2},
        Case{"CtrlZEndsTheFile", "1\n2\n\x1a" "3\n4\n", 1, {1.0f, 2.0f}, 2},
        Case{"NumberSyntax", "-2.\n.5\n+1e3\n2.5E-2\n1.5abc\n1e\n0x10\n1e39\n", 1,
             {-2.0f, 0.5f, 1000.0f, 0.025f, 1.5f, 1.0f, 0.0f, kInf}, 8},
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
  for (int i = 2; i <= 750; ++i) line += i == 750 ? " 9" : " 1";
  return line + "\n";
}

TEST(LoadSamples, TheLastFieldOfTheWidestLine) {
  test::TempDir dir;
  RunSettings settings = previouslyLoaded(dir.write("wide.dat", widestLine()), 750);
  RecordingSink sink;
  ASSERT_TRUE(loadSamples(settings, sink));
  EXPECT_EQ(realParts(settings.samples), (std::vector<float>{9.0f}));
}

struct FailCase {
  const char* name;
  std::string content;
  int column;
  std::size_t maxSamples;
  std::string_view message;
};

class LoadSamplesFails : public testing::TestWithParam<FailCase> {};

TEST_P(LoadSamplesFails, ShowsItsMessageAndKeepsThePreviousSet) {
  const FailCase& c = GetParam();
  test::TempDir dir;
  RunSettings settings = previouslyLoaded(dir.write("data.dat", c.content), c.column);
  RecordingSink sink;
  EXPECT_FALSE(loadSamples(settings, sink, LoadLimits{c.maxSamples}));
  EXPECT_EQ(sink.messages, (std::vector<std::string>{std::string(c.message)}));
  expectPreviousSetIntact(settings);
}

constexpr std::size_t kNoLimit = LoadLimits{}.maxSamples;

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSamplesFails,
    testing::Values(
        FailCase{"ShortFirstLine", "1 2\n", 3, kNoLimit, messages::kColumnNumberError},
        FailCase{"ShortLineAfterGoodOnes", "1 2\n3 4\n5\n6 7\n", 2, kNoLimit,
                 messages::kColumnNumberError},
        FailCase{"NulCutsTheLineShort", "1\0 2\n"s, 2, kNoLimit, messages::kColumnNumberError},
        FailCase{"ColumnBeyondTheWidestLine", widestLine(), 751, kNoLimit,
                 messages::kColumnNumberError},
        FailCase{"MoreDataLinesThanTheLimit", kFiveLines, 1, 4, messages::kCouldNotAllocate},
        FailCase{"PaddingBeyondTheLimit", kFiveLines, 1, 5, messages::kCouldNotAllocate}),
    test::RowName());

TEST(LoadSamples, AsManyDataLinesAsTheLimitAllows) {
  test::TempDir dir;
  RunSettings settings = previouslyLoaded(dir.write("data.dat", "1\n2\n3\n4\n"), 1);
  RecordingSink sink;
  ASSERT_TRUE(loadSamples(settings, sink, LoadLimits{4}));
  EXPECT_EQ(settings.N, 4);
  EXPECT_EQ(settings.dataPoints, 4);
}

TEST(LoadSamples, AFileThatCannotBeOpenedChangesNothingAndShowsNothing) {
  test::TempDir dir;
  const std::string missing = dir.file("missing.dat");
  for (const std::string& path : {missing, dir.path().string(), std::string(300, 'p')}) {
    RunSettings settings = previouslyLoaded(path, 1);
    RecordingSink sink;
    EXPECT_FALSE(loadSamples(settings, sink)) << path;
    EXPECT_TRUE(sink.messages.empty());
    expectPreviousSetIntact(settings);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(LoadSamples, AFullSetReplacesAPaddedOne) {
  std::string thousand;
  std::string full;
  for (int i = 0; i < 1024; ++i) {
    if (i < 1000) thousand += std::to_string(i) + "\n";
    full += "x " + std::to_string(-i) + "\n";
  }
  test::TempDir dir;
  RunSettings settings;
  settings.column = 1;
  settings.inputPath = dir.write("thousand.dat", thousand);
  RecordingSink sink;
  ASSERT_TRUE(loadSamples(settings, sink));
  ASSERT_EQ(settings.N, 1024);
  ASSERT_EQ(settings.zerosPadded, 24);

  settings.column = 2;
  settings.inputPath = dir.write("full.dat", full);
  ASSERT_TRUE(loadSamples(settings, sink));
  EXPECT_EQ(settings.dataPoints, 1024);
  EXPECT_EQ(settings.zerosPadded, 0);
  EXPECT_EQ(settings.N, 1024);
  ASSERT_EQ(settings.samples.size(), 1024u);
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(settings.samples[static_cast<std::size_t>(i)].real(), float(-i));
  EXPECT_TRUE(sink.messages.empty());
}

TEST(LoadSamples, RecordsTheHeaderItLoadedWith) {
  test::TempDir dir;
  RunSettings settings = previouslyLoaded(dir.write("data.dat", "1 2\n"), 2);
  settings.titleText = "Bridge test";
  settings.titleSeen = true;
  settings.namesText = "time, strain";
  settings.namesSeen = true;
  settings.unitText = "";
  settings.unitSeen = false;
  RecordingSink sink;
  ASSERT_TRUE(loadSamples(settings, sink));
  const LoadedHeader& h = settings.loaded;
  EXPECT_EQ(h.titleText, "Bridge test");
  EXPECT_TRUE(h.titleSeen);
  EXPECT_EQ(h.namesText, "time, strain");
  EXPECT_TRUE(h.namesSeen);
  EXPECT_EQ(h.unitText, "");
  EXPECT_FALSE(h.unitSeen);
  EXPECT_EQ(h.column, 2);
  EXPECT_EQ(h.frequency, 250.0f);
}

}  // namespace
}  // namespace tavelo
