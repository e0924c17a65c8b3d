#pragma once

// Two readings of the same text compared member by member: the same table, or the same
// failure at the same line with the same message; and the options of several channels
// that the readings are compared under.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"

namespace tavelo::test {

inline void expectSameTableResult(const TableResult& got, const TableResult& reference, const std::string& where) {
  EXPECT_EQ(got.error.kind, reference.error.kind) << where;
  EXPECT_EQ(got.error.line, reference.error.line) << where;
  EXPECT_EQ(got.error.message, reference.error.message) << where;
  EXPECT_EQ(got.table.samples, reference.table.samples) << where;
  EXPECT_EQ(got.table.moreColumns, reference.table.moreColumns) << where;
  EXPECT_EQ(got.table.moreSamples, reference.table.moreSamples) << where;
  EXPECT_EQ(got.table.times, reference.table.times) << where;
  EXPECT_EQ(got.table.dataLines, reference.table.dataLines) << where;
  EXPECT_EQ(got.table.column, reference.table.column) << where;
  EXPECT_EQ(got.table.timeColumn, reference.table.timeColumn) << where;
  EXPECT_EQ(got.table.title, reference.table.title) << where;
  EXPECT_EQ(got.table.titleSeen, reference.table.titleSeen) << where;
  EXPECT_EQ(got.table.names, reference.table.names) << where;
  EXPECT_EQ(got.table.units, reference.table.units) << where;
  EXPECT_EQ(got.table.timeDecimals, reference.table.timeDecimals) << where;
  EXPECT_EQ(got.table.preambleLines, reference.table.preambleLines) << where;
  EXPECT_EQ(got.table.preambleFrequency, reference.table.preambleFrequency) << where;
}

// Several channels, for texts whose columns are a, b and c: numbers in any order, names,
// every column with and without a time column, and a column chosen twice.
inline std::vector<TableOptions> channelOptionSets() {
  std::vector<TableOptions> sets;
  const auto numbered = [](int first, std::vector<int> more, int time, MissingRule missing) {
    TableOptions options;
    options.missing = missing;
    options.column.number = first;
    for (const int column : more) options.moreColumns.push_back(ColumnChoice{column, {}});
    options.timeColumn.number = time;
    return options;
  };
  for (const MissingRule missing : {MissingRule::kError, MissingRule::kPrevious, MissingRule::kZero}) {
    sets.push_back(numbered(2, {3}, 1, missing));
    sets.push_back(numbered(3, {1}, 0, missing));
    sets.push_back(numbered(1, {2, 3}, 0, missing));
    TableOptions all;
    all.missing = missing;
    all.allColumns = true;
    sets.push_back(all);
    all.timeColumn.number = 2;
    sets.push_back(all);
    TableOptions named;
    named.missing = missing;
    named.column.name = "c";
    named.moreColumns.push_back(ColumnChoice{0, "a"});
    sets.push_back(named);
  }
  sets.push_back(numbered(2, {2}, 0, MissingRule::kError));
  sets.push_back(numbered(1, {3}, 3, MissingRule::kZero));
  return sets;
}

}  // namespace tavelo::test
