// One stretch of a file parsed on its own: the samples, the lines whose value comes from
// before the stretch, the short line that ends it, and where the next stretch goes on.

#include "input/column_block.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

constexpr std::size_t kAnyEnd = static_cast<std::size_t>(-1);

struct BlockCase {
  const char* name;
  std::string text;
  bool endOfFile;
  int column;
  std::vector<float> values;
  std::size_t leadingRepeats;
  bool columnError;
  std::size_t end;  // kAnyEnd after a short line, where the reads stop is of no use
};

class ColumnBlockTable : public testing::TestWithParam<BlockCase> {};

TEST_P(ColumnBlockTable, TakesTheStretchAsTheLoaderDoes) {
  const BlockCase& c = GetParam();
  ColumnBlock block;
  block.values = {9.0f, 9.0f};  // left over from an earlier stretch
  block.leadingRepeats = 5;
  parseColumnBlock(c.text.data(), c.text.size(), c.endOfFile, c.column, block);
  EXPECT_EQ(block.values, c.values);
  EXPECT_EQ(block.leadingRepeats, c.leadingRepeats);
  EXPECT_EQ(block.columnError, c.columnError);
  if (c.end != kAnyEnd) {
    EXPECT_EQ(block.end, c.end);
  }
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnBlockTable,
    testing::Values(
        BlockCase{"Empty", "", true, 1, {}, 0, false, 0},
        BlockCase{"UnfinishedLineAtTheEndOfTheFileIsDropped", "1\n2", true, 1, {1.0f}, 0, false, 3},
        BlockCase{"UnfinishedLineIsLeftForTheNextStretch", "1\n2", false, 1, {1.0f}, 0, false, 2},
        BlockCase{"CarriageReturnWhoseLineFeedIsUnknown", "1\n2\r", false, 1, {1.0f}, 0, false, 2},
        BlockCase{"WholePieceIsARead", std::string(1499, '7') + "1\n", false, 1, {kInf, 1.0f}, 0, false, 1501},
        BlockCase{
            "ValuesBeforeTheFirstNumberComeFromBefore", "a\nb\n3\nc\n", true, 1, {0.0f, 0.0f, 3.0f, 3.0f}, 2, false, 8},
        BlockCase{"HeaderAndBlankLinesGiveNoSample", "T: x\n\n , \n4\n", true, 1, {4.0f}, 0, false, 12},
        BlockCase{"ShortLineEndsTheStretch", "1 2\n3\n4 5\n", true, 2, {2.0f}, 0, true, kAnyEnd},
        BlockCase{"ColumnZeroTakesNoLine", "1 2\n3 4\n", true, 0, {}, 0, false, 8},
        // Long enough for the quick look at each line.
        BlockCase{"QuickLinesThenAnUnfinishedOne", repeated("0.5\r\n", 20) + "1.5", false, 1,
                  std::vector<float>(20, 0.5f), 0, false, 100},
        BlockCase{"NulEndsALineOnTheQuickPathToo",
                  repeated("1 2\n", 4) + "3\0 4\n"s + repeated("5 6\n", 20),
                  true,
                  2,
                  {2.0f, 2.0f, 2.0f, 2.0f},
                  0,
                  true,
                  kAnyEnd}),
    test::RowName());

}  // namespace
}  // namespace tavelo
