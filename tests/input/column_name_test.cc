/*
 * Checks the finding of a column by its name and the splitting of a name from its unit. Each row
 * of the table hands resolveColumn the names of a file and a wanted one, then compares the column
 * number and the whole error text, so a change of wording fails here too. The split is tested
 * apart from the lookup, on splitNameAndUnit itself.
 */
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
  // Counted from 1. A refused row has 0 here and a message in error; a found one has an empty
  // message.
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

// In the last row 59 letters and the first byte of a three-byte character make 60 bytes, where the
// name is cut; the byte left alone is no whole character, so it is shown as \xe2 before the dots.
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
        Case{"ThreeOfTheName", {"v", "t", "v", "v"}, "v", 0, "more than one column is named \"v\": columns 1, 3 and 4"},
        // A name finds a column named with it and a unit, when none is named exactly so.
        Case{"NameBeforeItsUnit", {"time [ms]", "psd [V^2/Hz]", "psd_db [dB(V^2/Hz)]"}, "psd", 2, ""},
        Case{"NameBeforeAUnitInParentheses", {"Time (s)", "Signal (V)"}, "Signal", 2, ""},
        Case{"ExactNameFirst", {"psd [V]", "psd"}, "psd", 2, ""},
        Case{"TwoWithTheNameAndUnits",
             {"v [a]", "v (b)"},
             "v",
             0,
             "more than one column is named \"v\": columns 1 and 2"},
        Case{"UnitAloneIsNoName", {"[ms]"}, "", 0, "no column named \"\"; the columns are: [ms]"},
        // The names are shown so that no byte of them steers a terminal or cuts the text.
        Case{"ControlCharactersEscaped",
             {"a\x1b[2J", std::string("b\0c", 3), "d\x7f", "\xC3(", "\xC2\x9b", "\xE2\x82\xAC"},
             "x\n",
             0,
             "no column named \"x\\x0a\"; the columns are: a\\x1b[2J, b\\x00c, d\\x7f, \\xc3(, \\xc2\\x9b, "
             "\xE2\x82\xAC"},
        Case{"LongNameCutWithinAUtf8Sequence",
             {std::string(59, 'n') + "\xE2\x82\xAC"},
             "x",
             0,
             "no column named \"x\"; the columns are: " + std::string(59, 'n') + "\\xe2..."}),
    test::RowName());

TEST(SplitNameAndUnit, TakesTheLastBracketsOrParentheses) {
  // Joins both parts with a bar, which no input holds, so one comparison shows where the split
  // fell.
  const auto split = [](std::string_view name) {
    const NameAndUnit parts = splitNameAndUnit(name);
    return std::string(parts.name) + "|" + std::string(parts.unit);
  };
  EXPECT_EQ(split("time [ms]"), "time|ms");
  EXPECT_EQ(split("Time (s)"), "Time|s");
  EXPECT_EQ(split("psd_db [dB(V^2/Hz)]"), "psd_db|dB(V^2/Hz)");
  EXPECT_EQ(split("a (b) (c)"), "a (b)|c");
  // The closing parenthesis at the end pairs with the outer opening one, so the unit is y(z), not
  // z.
  EXPECT_EQ(split("x(y(z))"), "x|y(z)");
  EXPECT_EQ(split("time"), "time|");
  // With nothing before the parentheses there would be no name left, so the whole text stays the
  // name.
  EXPECT_EQ(split("(s)"), "(s)|");
  EXPECT_EQ(split("a b]"), "a b]|");
}

}  // namespace
}  // namespace tavelo
