#pragma once

// Two readings of the same text compared member by member: the same table, or the same
// failure at the same line with the same message.

#include <string>

#include <gtest/gtest.h>

#include "input/table_reader.h"

namespace tavelo::test {

inline void expectSameTableResult(const TableResult& got, const TableResult& reference, const std::string& where) {
  EXPECT_EQ(got.error.kind, reference.error.kind) << where;
  EXPECT_EQ(got.error.line, reference.error.line) << where;
  EXPECT_EQ(got.error.message, reference.error.message) << where;
  EXPECT_EQ(got.table.samples, reference.table.samples) << where;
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

}  // namespace tavelo::test
