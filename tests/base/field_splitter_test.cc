/*
 * Pins down how splitFields cuts a line: it copies the fields, each ended by a NUL, into a scratch
 * buffer, points the table entries at the copies and returns their count. The parameterized cases
 * go through split(), which supplies large buffers and turns the result into strings. Tests that
 * care about the buffers call splitFields directly and check that what lies outside the permitted
 * range keeps its earlier value.
 */
#include "base/field_splitter.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Split {
  int count;
  std::vector<std::string> fields;
};

Split split(std::string_view separators, std::string_view text, int maxFields, int end = 1500) {
  std::array<const char*, kMaxLineFields> table{};
  // One more than the default end of 1500, which leaves room for the NUL after a field that runs
  // up to the end.
  std::array<char, 1501> scratch{};
  const int count = splitFields(separators, text, 0, end, table, maxFields, scratch);
  Split result{count, {}};
  // The table points into scratch, which dies with this call, so the fields must become strings
  // here.
  for (int i = 0; i < count; ++i) result.fields.emplace_back(table[static_cast<std::size_t>(i)]);
  return result;
}

struct Case {
  const char* name;
  std::string_view separators;
  std::string_view text;
  int maxFields;
  std::vector<std::string> expected;
};

class SplitFieldsTable : public testing::TestWithParam<Case> {};

TEST_P(SplitFieldsTable, FindsExactlyTheExpectedFields) {
  const Case& c = GetParam();
  const Split result = split(c.separators, c.text, c.maxFields);
  EXPECT_EQ(result.count, static_cast<int>(c.expected.size()));
  EXPECT_EQ(result.fields, c.expected);
}

using namespace std::string_view_literals;

// The rows with a NUL inside need the sv suffix, as a view made from a plain literal would stop at
// the NUL and never show splitFields the rest. With the empty separator set only the newline ends
// the field, so "a, b\tc\nd" gives the single field "a, b\tc".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsTable,
    testing::Values(Case{"EmptyText", kDataSeparators, "", 10, {}},
                    Case{"StartsWithNewline", kDataSeparators, "\nabc", 10, {}},
                    Case{"SeparatorsOnly", kDataSeparators, " \t,, \t", 10, {}},
                    Case{"RunsOfSeparatorsCountOnce", kDataSeparators, " a,, b\t", 10, {"a", "b"}},
                    Case{"FieldRunsToTheEnd", kDataSeparators, "1.5, 2.5", 10, {"1.5", "2.5"}},
                    Case{"FieldEndsAtNul", kDataSeparators, "ab\0cd"sv, 10, {"ab"}},
                    Case{"NulEndsTheScanBeforeSeparators", kDataSeparators, "ab\0 cd"sv, 10, {"ab"}},
                    Case{"NewlineEndsTheScan", kDataSeparators, "a b\nc d", 10, {"a", "b"}},
                    Case{"CarriageReturnIsAFieldCharacter", kDataSeparators, "a\r b", 10, {"a\r", "b"}},
                    Case{"MaxFieldsZero", kDataSeparators, "a b", 0, {}},
                    Case{"MaxFieldsNegative", kDataSeparators, "a b", -3, {}},
                    Case{"SixWordsMaxFive", " ", "a b c d e f", 5, {"a", "b", "c", "d", "e"}},
                    Case{"OpenFieldCountsWhenBegunBelowMax", " ", "a bcd", 2, {"a", "bcd"}},
                    Case{"EmptySeparatorSet", "", "a, b\tc\nd", 10, {"a, b\tc"}},
                    Case{"TabJoinsWhenOnlyBlankSeparates", " ", "in\tout x", 5, {"in\tout", "x"}},
                    Case{"FewerFieldsThanMax", kDataSeparators, "1 2", 3, {"1", "2"}}),
    test::RowName());

TEST(SplitFields, LeavesTableEntriesBeyondTheResultAlone) {
  std::array<const char*, 4> table{};
  const char marker = 'x';
  // A marker that is not null also reveals entries that were merely cleared.
  table.fill(&marker);
  std::array<char, 1501> scratch{};
  EXPECT_EQ(splitFields(kDataSeparators, "one two", 0, 1500, table, 4, scratch), 2);
  EXPECT_EQ(table[2], &marker);
  EXPECT_EQ(table[3], &marker);
}

TEST(SplitFields, StopsAtTheEndIndex) {
  // The end index is exclusive: 'd' is at 4 and 'e' at 5, so the second field is cut to "d".
  const Split result = split(" ", "abc def", 6, 5);
  EXPECT_EQ(result.fields, (std::vector<std::string>{"abc", "d"}));
}

// The text and the scratch are views into larger buffers, so a scan that began before
// them would find a blank to read and a byte to write there.
TEST(SplitFields, ANegativeStartFindsNothing) {
  const std::string line = "x ab cd";
  std::array<const char*, 4> table{};
  std::array<char, 17> storage{};
  storage.fill('#');
  // Index -1 would be the blank at line[1] in the text and storage[0] in the scratch.
  EXPECT_EQ(splitFields(" ", std::string_view(line).substr(2), -1, 5, table, 4, std::span(storage.data() + 1, 16)), 0);
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(storage[0], '#');
}

TEST(SplitFields, CopiesStartAtTheStartIndex) {
  std::array<const char*, 4> table{};
  std::array<char, 16> scratch{};
  scratch.fill('#');
  EXPECT_EQ(splitFields(" ", "ab cd", 3, 5, table, 4, scratch), 1);
  // A copy keeps the index its field has in the text, so "cd" lands at 3 and not at the front of
  // the scratch.
  EXPECT_EQ(table[0], &scratch[3]);
  EXPECT_STREQ(table[0], "cd");
  EXPECT_EQ(scratch[2], '#');
}

// A huge maxFields with a small table, or an end past a small scratch buffer, must not
// write outside either: the count is bounded by the table, the copies by the scratch.
TEST(SplitFields, NeverWritesPastItsBuffers) {
  std::array<const char*, 3> table{};
  std::array<char, 8> scratch{};
  const std::string text = "a b c d e f g h i j";
  EXPECT_EQ(splitFields(" ", text, 0, 1500, std::span(table.data(), 2), 1 << 30, std::span(scratch.data(), 7)), 2);
  EXPECT_EQ(table[2], nullptr);
  EXPECT_EQ(scratch[7], '\0');

  std::array<char, 6> small{};
  small.fill('#');
  // Five bytes hold four characters and the NUL, so the field is shortened to "abcd" and the '#'
  // behind the span stays.
  EXPECT_EQ(splitFields(" ", "abcdefgh", 0, 1500, table, 3, std::span(small.data(), 5)), 1);
  EXPECT_STREQ(table[0], "abcd");
  EXPECT_EQ(small[5], '#');
}

TEST(SplitFields, ALongestLineHasAtMostSevenHundredFiftyFields) {
  std::string line;
  for (int i = 0; i < 750; ++i) line += "1 ";
  // Drops the last blank of 1500 characters, leaving 750 one-character fields and the 749 blanks
  // between them. As the count is bounded by the table, kMaxLineFields must be at least 750 for
  // this to hold.
  line.resize(1499);
  const Split result = split(kDataSeparators, line, 1 << 30);
  EXPECT_EQ(result.count, 750);
}

}  // namespace
}  // namespace tavelo
