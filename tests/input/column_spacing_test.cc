// The running spacing check against the whole column's: every time column of the table
// below is cut at every seam, into random blocks and into blocks of one time each, and
// the running check must give the whole check's frequency to the bit and its message to
// the letter.

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/frequency_from_column.h"
#include "input/table_reader.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char* name;
  std::vector<double> times;
  int decimals = 9;                // the most printed decimals of a time
  std::vector<std::string> names;  // the column's name, when it has one
  std::vector<std::string> units;
};

// n times k * step + start, with `at` (when below n) moved by `off`.
std::vector<double> evenTimes(std::size_t n, double step, std::size_t at = 0, double off = 0.0, double start = 0.0) {
  std::vector<double> times(n);
  for (std::size_t k = 0; k < n; ++k) times[k] = start + static_cast<double>(k) * step;
  if (at < n) times[at] += off;
  return times;
}

Case row(const char* name, std::vector<double> times, int decimals = 9, std::vector<std::string> names = {},
         std::vector<std::string> units = {}) {
  return Case{name, std::move(times), decimals, std::move(names), std::move(units)};
}

Table tableOf(const Case& c, std::vector<double> times) {
  Table table;
  table.timeColumn = 1;
  table.column = 2;
  table.names = c.names;
  table.units = c.units;
  table.timeDecimals = c.decimals;
  table.times = std::move(times);
  return table;
}

// The running check fed `times` in blocks ending at `cuts` (increasing, each at most
// the count), then the rest.
ColumnFrequency running(const Table& table, const std::vector<std::size_t>& cuts) {
  ColumnSpacing spacing;
  const std::span<const double> times = table.times;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    spacing.add(times.subspan(from, cut - from));
    from = cut;
  }
  spacing.add(times.subspan(from));
  Table described = table;
  described.times = {1.0e300};  // not looked at
  return spacing.result(described);
}

void expectSame(const ColumnFrequency& expected, const ColumnFrequency& got, const std::string& where) {
  EXPECT_EQ(got.error, expected.error) << where;
  // To the bit: equal doubles of the same sign, or both NaN.
  EXPECT_TRUE(got.frequency == expected.frequency && std::signbit(got.frequency) == std::signbit(expected.frequency))
      << where << ": " << got.frequency << " against " << expected.frequency;
}

class ColumnSpacingCheck : public testing::TestWithParam<Case> {};

TEST_P(ColumnSpacingCheck, GivesTheWholeColumnsVerdictWhereverTheBlocksEnd) {
  const Case& c = GetParam();
  const Table table = tableOf(c, c.times);
  const ColumnFrequency expected = frequencyFromColumn(table);
  const std::size_t n = c.times.size();
  // One seam anywhere, an empty block included.
  for (std::size_t cut = 0; cut <= n; ++cut)
    expectSame(expected, running(table, {cut}), "cut at " + std::to_string(cut));
  expectSame(expected, running(table, {0, 0, n, n}), "empty blocks");
  // Blocks of one time each.
  std::vector<std::size_t> each;
  for (std::size_t k = 1; k < n; ++k) each.push_back(k);
  expectSame(expected, running(table, each), "one time a block");
  // Random blocks.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < n; at += 1 + random() % 5) cuts.push_back(at);
    expectSame(expected, running(table, cuts), "random round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnSpacingCheck,
    testing::Values(row("Even", evenTimes(40, 0.001)), row("EvenFromAnOffset", evenTimes(25, 0.5, 99, 0.0, 10.0)),
                    row("UnevenAtTheFirstLine", evenTimes(30, 1.0, 0, 0.3)),
                    row("UnevenAtTheSecondLine", evenTimes(30, 1.0, 1, -0.4)),
                    row("UnevenInTheMiddle", evenTimes(30, 1.0, 15, 0.25)),
                    row("UnevenAtTheLastLine", evenTimes(30, 1.0, 29, 0.2)),
                    row("JitterWithinTolerance", evenTimes(30, 1.0, 12, 0.0009)),
                    row("JitterWithinThePrintedDigit", evenTimes(30, 1.0 / 44100.0, 17, 4e-7), 6),
                    row("SingleLine", {3.0}), row("TwoLines", {0.0, 0.25}), row("NoLines", {}),
                    row("Constant", {1.0, 1.0, 1.0, 1.0}), row("Decreasing", {4.0, 3.0, 2.0, 1.0}),
                    row("BackAndForth", {0.0, 2.0, 1.0, 3.0, 4.0}),
                    // A step of -0 among steps of +0 and a rising end.
                    row("SignedZeros", {-0.0, 0.0, 0.0, -0.0, 1.0, 2.0}),
                    row("NaNInTheMiddle", {0.0, 1.0, kNaN, 3.0, 4.0}), row("NaNAtTheEnd", {0.0, 1.0, 2.0, kNaN}),
                    row("InfinityInTheMiddle", {0.0, 1.0, std::numeric_limits<double>::infinity(), 3.0}),
                    row("NamedInMilliseconds", evenTimes(10, 2.0), 9, {"time", "v"}, {"ms", "V"}),
                    row("UnitInItsName", evenTimes(10, 2.0, 4, 1.0), 9, {"t [us]", "v"}),
                    row("NoTimeUnit", evenTimes(10, 2.0), 9, {"t", "v"}, {"furlong", "V"})),
    test::RowName());

}  // namespace
}  // namespace tavelo
