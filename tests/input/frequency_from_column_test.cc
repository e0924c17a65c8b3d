/*
 * Checks the sampling frequency worked out from a time column. The first suite fills a Table by
 * hand and so tests the spacing rules alone; the others pass text through readTable first, so that
 * the unit, the clock times and the count of printed decimals come from the reader. A result
 * carries either a frequency or an error, and the tests look at both. The last test covers times
 * whose rounding makes the steps look uneven.
 */
#include "input/frequency_from_column.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"
#include "tests/input/analysis_fixture.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Case {
  const char* name;
  std::vector<double> times;
  double frequency;  // 0 when refused
  std::string error;
};

class FrequencyFromColumn : public testing::TestWithParam<Case> {};

TEST_P(FrequencyFromColumn, IsOneOverAnEvenStep) {
  const Case& c = GetParam();
  Table table;
  table.timeColumn = 1;
  table.times = c.times;
  // One unit of the ninth decimal is 1e-9, far below 0.1% of even the smallest step here (1e-6 for
  // a step of 0.001), so the allowance for rounding decides no row.
  table.timeDecimals = 9;  // the relative rule alone
  const ColumnFrequency result = frequencyFromColumn(table);
  EXPECT_DOUBLE_EQ(result.frequency, c.frequency);
  EXPECT_EQ(result.error, c.error);
}

// The two jitter rows have a mean step of 1 and move one value, which changes the steps on both
// sides of it: 1.0009 gives steps of 1.0009 and 0.9991, 1.0011 gives 1.0011 and about 0.9989.
// BackAndForth has steps 2, -1 and 2: their mean is 1, so the column counts as rising and is
// refused for its spacing, while Constant and Decreasing have means of 0 and -1 and are refused
// for not increasing.
INSTANTIATE_TEST_SUITE_P(
    Columns, FrequencyFromColumn,
    testing::Values(Case{"EvenMilliseconds", {0.0, 0.001, 0.002, 0.003}, 1000.0, ""},
                    Case{"OffsetStart", {10.0, 10.5, 11.0}, 2.0, ""}, Case{"TwoValues", {0.0, 0.25}, 4.0, ""},
                    // 0.1% of the mean step of 1 is 0.001: just inside, just beyond.
                    Case{"JitterWithinTolerance", {0.0, 1.0009, 2.0, 3.0}, 1.0, ""},
                    Case{"JitterBeyondTolerance",
                         {0.0, 1.0011, 2.0, 3.0},
                         0.0,
                         "the spacing of column 1 varies by more than 0.1%: steps from 0.9988999999999999 to 1.0011"},
                    Case{"OneValue", {0.0}, 0.0, "column 1 needs two values or more to give a sampling frequency"},
                    Case{"NoValues", {}, 0.0, "column 1 needs two values or more to give a sampling frequency"},
                    Case{"Constant",
                         {1.0, 1.0, 1.0},
                         0.0,
                         "the values of column 1 do not increase, so they give no sampling frequency"},
                    Case{"Decreasing",
                         {3.0, 2.0, 1.0},
                         0.0,
                         "the values of column 1 do not increase, so they give no sampling frequency"},
                    Case{"BackAndForth",
                         {0.0, 2.0, 1.0, 3.0},
                         0.0,
                         "the spacing of column 1 varies by more than 0.1%: steps from -1 to 2"}),
    test::RowName());

// The time columns of the fixtures, as the reader takes them.
struct FixtureCase {
  const char* name;
  const char* fixture;
  double frequency;
};

class FrequencyOfFixture : public testing::TestWithParam<FixtureCase> {};

// The reader must accept even the irregular file: uneven times are no fault of the table and are
// refused only when a frequency is asked of them.
TEST_P(FrequencyOfFixture, ComesFromTheTimeColumn) {
  const FixtureCase& c = GetParam();
  TableOptions options;
  options.column.number = 2;
  options.timeColumn.number = 1;
  const TableResult table = readTable(test::analysisFixture(c.fixture), options);
  ASSERT_TRUE(table.ok()) << table.error.message;
  const ColumnFrequency result = frequencyFromColumn(table.table);
  EXPECT_NEAR(result.frequency, c.frequency, 1e-9);
  // A refused fixture is marked by a frequency of 0; it must give some message, whose wording is
  // not compared here.
  EXPECT_EQ(result.error.empty(), c.frequency > 0) << result.error;
}

INSTANTIATE_TEST_SUITE_P(Files, FrequencyOfFixture,
                         testing::Values(FixtureCase{"Regular", "regular_time.csv", 1000.0},
                                         FixtureCase{"ClockTimes", "clock_time.csv", 1000.0},
                                         FixtureCase{"Irregular", "irregular_time.csv", 0.0}),
                         test::RowName());

// The unit of the time column, from the U line or the name, and the name chosen.
struct UnitCase {
  const char* name;
  std::string text;
  // Rows that choose by name put 0 here; the others give a number and leave the name empty.
  int timeNumber;        // the time column by number, or
  const char* timeName;  // by name when not empty
  double frequency;      // 0 when refused
  std::string error;
};

class FrequencyInUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(FrequencyInUnits, ScalesTheStepToSeconds) {
  const UnitCase& c = GetParam();
  TableOptions options;
  options.column.number = 2;
  options.timeColumn.number = c.timeNumber;
  options.timeColumn.name = c.timeName;
  const TableResult table = readTable(c.text, options);
  ASSERT_TRUE(table.ok()) << table.error.message;
  const ColumnFrequency result = frequencyFromColumn(table.table);
  // The tolerance scales with the expected value, as the frequencies run from below 0.001 to 2e9.
  // For a refused row it is 0, so the result must be exactly 0.
  EXPECT_NEAR(result.frequency, c.frequency, c.frequency * 1e-7);
  EXPECT_EQ(result.error, c.error);
}

const std::string kHalfSteps = "0,1\n0.5,2\n1.0,3\n1.5,4\n";

// The two refusals differ in wording: a unit taken from the column's name is reported with that
// whole name, one from the U line with the column number alone.
INSTANTIATE_TEST_SUITE_P(
    Units, FrequencyInUnits,
    testing::Values(UnitCase{"NoUnitIsSeconds", kHalfSteps, 1, "", 2.0, ""},
                    UnitCase{"MillisecondsOnTheULine", "U: ms V\n" + kHalfSteps, 1, "", 2000.0, ""},
                    UnitCase{"MicrosecondsOnTheULine", "U: us V\n" + kHalfSteps, 1, "", 2e6, ""},
                    UnitCase{"MicroSign", "U: \xC2\xB5s V\n" + kHalfSteps, 1, "", 2e6, ""},
                    UnitCase{"Nanoseconds", "U: ns V\n" + kHalfSteps, 1, "", 2e9, ""},
                    UnitCase{"Minutes", "U: min V\n" + kHalfSteps, 1, "", 2.0 / 60.0, ""},
                    UnitCase{"Hours", "U: h V\n" + kHalfSteps, 1, "", 2.0 / 3600.0, ""},
                    UnitCase{"SecondsInTheName", "Time (s),Signal (V)\n" + kHalfSteps, 1, "", 2.0, ""},
                    UnitCase{"MillisecondsInTheName", "time [ms],x\n" + kHalfSteps, 1, "", 2000.0, ""},
                    UnitCase{"ChosenByName", "time [ms],x\n0,1\n0.5,2\n1.0,3\n", 0, "time", 2000.0, ""},
                    UnitCase{"ChosenByItsWholeName", "time [ms],x\n0,1\n0.5,2\n", 0, "time [ms]", 2000.0, ""},
                    UnitCase{"ClockTimesWithHours", "6:00:00.000,1\n6:00:00.001,2\n6:00:00.002,3\n", 1, "", 1000.0, ""},
                    UnitCase{"OtherUnitRefused", "t [kg],x\n" + kHalfSteps, 1, "", 0.0,
                             "the unit of column 1 (\"t [kg]\"), \"kg\", is no time unit (s, ms, us, ns, min or h)"},
                    UnitCase{"OtherUnitOnTheULine", "U: Hz V\n" + kHalfSteps, 1, "", 0.0,
                             "the unit of column 1, \"Hz\", is no time unit (s, ms, us, ns, min or h)"}),
    test::RowName());

// Times printed with few decimals are rounded: each step is then within one unit of the
// last printed digit of the mean (half a unit at each end), beyond the relative rule.
std::string roundedTimes(double frequency, int decimals, int count) {
  std::string text;
  char line[64];
  for (int i = 0; i < count; ++i) {
    // The precision is passed as an argument, so trailing zeros are printed and each time shows
    // exactly that many decimals. The second column is filler for the signal column that the
    // options ask for.
    std::snprintf(line, sizeof line, "%.*f,%d\n", decimals, i / frequency, i % 5);
    text += line;
  }
  return text;
}

TEST(FrequencyOfRoundedTimes, IsTakenWithinTheirPrintedDecimals) {
  TableOptions options;
  options.column.number = 2;
  options.timeColumn.number = 1;
  // At 44100 Hz the step is about 22.68 microseconds, so six decimals print steps of 22 or 23.
  // These lie up to 0.68 microseconds off the mean, where 0.1% of it would allow only about 0.023;
  // one printed unit, 1 microsecond, lets them pass.
  for (const auto& [frequency, decimals] : {std::pair{44100.0, 6}, std::pair{3000.0, 4}, std::pair{48000.0, 6}}) {
    const TableResult table = readTable(roundedTimes(frequency, decimals, 2000), options);
    ASSERT_TRUE(table.ok()) << table.error.message;
    // The allowance for rounding rests on this count, so it is checked before the frequency.
    EXPECT_EQ(table.table.timeDecimals, decimals);
    const ColumnFrequency result = frequencyFromColumn(table.table);
    EXPECT_EQ(result.error, "") << frequency;
    // Rounding shifts the mean step only through the two ends. The first time is exactly 0 and the
    // last is off by half a printed unit at most: for 3000 Hz that is 0.00005 in about 0.666 s, or
    // 0.0075%, within the 0.01% allowed here.
    EXPECT_NEAR(result.frequency, frequency, frequency * 1e-4) << frequency;
  }
  // Steps two printed units apart are uneven, however the values are rounded.
  const TableResult uneven = readTable("0.000,1\n0.001,2\n0.002,3\n0.005,4\n0.006,5\n", options);
  ASSERT_TRUE(uneven.ok()) << uneven.error.message;
  // The mean step is 0.006 / 4 = 0.0015. The steps of 0.001 are 0.0005 off it, within one printed
  // unit of 0.001, but the step of 0.003 is 0.0015 off and has the column refused.
  EXPECT_EQ(frequencyFromColumn(uneven.table).error,
            "the spacing of column 1 varies by more than 0.1%: steps from 0.001 to 0.003");
}

}  // namespace
}  // namespace tavelo
