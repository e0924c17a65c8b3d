#include "input/frequency_from_column.h"

#include <string>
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
  table.timeDecimals = 9;  // the relative rule alone
  const ColumnFrequency result = frequencyFromColumn(table);
  EXPECT_DOUBLE_EQ(result.frequency, c.frequency);
  EXPECT_EQ(result.error, c.error);
}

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

TEST_P(FrequencyOfFixture, ComesFromTheTimeColumn) {
  const FixtureCase& c = GetParam();
  TableOptions options;
  options.column.number = 2;
  options.timeColumn.number = 1;
  const TableResult table = readTable(test::analysisFixture(c.fixture), options);
  ASSERT_TRUE(table.ok()) << table.error.message;
  const ColumnFrequency result = frequencyFromColumn(table.table);
  EXPECT_NEAR(result.frequency, c.frequency, 1e-9);
  EXPECT_EQ(result.error.empty(), c.frequency > 0) << result.error;
}

INSTANTIATE_TEST_SUITE_P(Files, FrequencyOfFixture,
                         testing::Values(FixtureCase{"Regular", "regular_time.csv", 1000.0},
                                         FixtureCase{"ClockTimes", "clock_time.csv", 1000.0},
                                         FixtureCase{"Irregular", "irregular_time.csv", 0.0}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
