/*
 * Checks the exact texts of the column list, the statistics list and the number format they rely
 * on, including numbering, trimming and limits.
 */
#include "ui/list_rows.h"

#include <limits>

#include <gtest/gtest.h>

namespace tavelo::ui {
namespace {

using Rows = std::vector<std::string>;

TEST(ColumnRows, NumbersRightAlignedInTwoPlaces) {
  EXPECT_EQ(columnRows("a\tb\tc"), (Rows{"  1 a", "  2 b", "  3 c"}));
  // Tabs and commas both separate, surrounding spaces are trimmed, and the empty name between the
  // comma and the tab takes no number, so unit is 3.
  EXPECT_EQ(columnRows(" time, value  ,\tunit"), (Rows{"  1 time", "  2 value", "  3 unit"}));
  EXPECT_EQ(columnRows(""), Rows{});
  EXPECT_EQ(columnRows(" ,\t "), Rows{});
}

TEST(ColumnRows, StopsAtAHundredNames) {
  std::string names;
  for (int i = 1; i <= 120; ++i) names.append("c").append(std::to_string(i)).append(",");
  const Rows rows = columnRows(names);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[98], " 99 c99");
  // The number is padded to two places, so 100 simply makes the row one character wider.
  EXPECT_EQ(rows[99], " 100 c100");
}

TEST(ColumnRows, KeepsALongNameWhole) {
  const std::string name(1400, 'n');
  EXPECT_EQ(columnRows(name), Rows{"  1 " + name});
}

TEST(StatisticsRows, ExactTexts) {
  SampleSet set;
  set.dataPoints = 1000;
  set.zerosPadded = 24;
  set.N = 1024;
  Statistics statistics;
  statistics.average = -0.000125f;
  statistics.stdDev = 1e7f;
  statistics.variance = std::numeric_limits<float>::infinity();
  const std::array<std::string, 7> rows = statisticsRows(set, statistics);
  EXPECT_EQ(rows[0], "Number of data points  = 1000");
  EXPECT_EQ(rows[1], "Number of zeros padded = 24");
  EXPECT_EQ(rows[2], "Number of total points = 1024");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "Average  = -0.000125");
  // The three-digit exponent here and 1.#INF below are the forms of older Microsoft C runtimes.
  EXPECT_EQ(rows[5], "Std Dev  = 1e+007");
  EXPECT_EQ(rows[6], "Variance = 1.#INF");
}

TEST(GeneralText, WidensTheFloatBeforeFormatting) {
  // 0.1f is 0.100000001490116...: six digits give 0.1.
  EXPECT_EQ(generalText(0.1f), "0.1");
  // Six significant digits round 123456.7 up to 123457.
  EXPECT_EQ(generalText(123456.7f), "123457");
  EXPECT_EQ(generalText(0.0f), "0");
}

}  // namespace
}  // namespace tavelo::ui
