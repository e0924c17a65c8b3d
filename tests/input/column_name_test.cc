#include "input/column_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Case {
  const char* name;
  std::vector<std::string> names;
  std::string wanted;
  int column;
  std::string error;
};

class ResolveColumn : public testing::TestWithParam<Case> {};

TEST_P(ResolveColumn, FindsTheOneColumnOfThatName) {
  const Case& c = GetParam();
  const ColumnLookup lookup = resolveColumn(c.names, c.wanted);
  EXPECT_EQ(lookup.column, c.column);
  EXPECT_EQ(lookup.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveColumn,
    testing::Values(
        Case{"Second", {"time", "signal"}, "signal", 2, ""}, Case{"First", {"time", "signal"}, "time", 1, ""},
        Case{"Unknown", {"time", "signal"}, "sig", 0, "no column named \"sig\"; the columns are: time, signal"},
        Case{"CaseMatters",
             {"time", "signal"},
             "Signal",
             0,
             "no column named \"Signal\"; the columns are: time, signal"},
        Case{"EmptyNameListedAsQuotes",
             {"time", "", "signal"},
             "x",
             0,
             "no column named \"x\"; the columns are: time, \"\", signal"},
        Case{"NoNames", {}, "signal", 0, "no column named \"signal\"; the file names no columns"},
        Case{"TwoOfTheName", {"t", "v", "v"}, "v", 0, "more than one column is named \"v\": columns 2 and 3"},
        Case{
            "ThreeOfTheName", {"v", "t", "v", "v"}, "v", 0, "more than one column is named \"v\": columns 1, 3 and 4"}),
    test::RowName());

}  // namespace
}  // namespace tavelo
