// Memory that runs out while the analysis reader reads a text or a whole file. This
// executable replaces the global operator new with one that refuses, while a limit is
// armed, every block larger than the limit, so the reader meets a real std::bad_alloc
// where its values grow (or where a file's bytes are held). It must fail with "Could not
// allocate memory." and hold nothing.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"
#include "input/table_stream.h"
#include "input/text_source.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::AllocationLimit;

// 2^22 data lines need 32 MiB of values; blocks of 16 MiB hold the text itself and
// everything else a reading takes, so the values are what cannot grow.
constexpr int kLines = 1 << 22;
constexpr std::size_t kLimit = std::size_t{16} << 20;

std::string bigText() {
  std::string text = "C: n\n";
  text.reserve(2 * kLines + 16);
  for (int i = 0; i < kLines; ++i) text += "5\n";
  return text;
}

TEST(TableAllocationFailure, BothReadingsSaySoAndHoldNothing) {
  const std::string text = bigText();
  TableOptions options;
  options.column.name = "n";
  for (const auto read : {+[](std::string_view t, const TableOptions&o) { return readTable(t, o); },
                          +[](std::string_view t, const TableOptions&o) { return readTableSerial(t, o); }}) {
    TableResult result;
    {
      AllocationLimit limit(kLimit);
      result = read(text, options);
    }
    EXPECT_EQ(result.error.kind, TableError::Kind::kNoMemory);
    EXPECT_EQ(result.error.message, "Could not allocate memory.");
    EXPECT_TRUE(result.table.samples.empty());
    // Without the limit the same text reads: the failure came from the memory alone.
    const TableResult again = read(text, options);
    ASSERT_TRUE(again.ok()) << again.error.message;
    EXPECT_EQ(again.table.dataLines, static_cast<std::size_t>(kLines));
  }
}

// Two channels whose values the whole reading cannot hold under the limit stream in
// blocks of a megabyte (read in parts) within it: the stream holds a block's values.
TEST(TableAllocationFailure, TwoChannelsStreamWithinTheMemoryTheWholeReadingLacks) {
  std::string text = "C: n m\n";
  text.reserve(4 * kLines + 16);
  for (int i = 0; i < kLines; ++i) text += "5 6\n";
  TableOptions options;
  options.column.name = "m";
  options.moreColumns.push_back(ColumnChoice{1, {}});
  TableResult whole;
  std::size_t lines = 0;
  bool streamed = false;
  std::vector<double> first;
  std::vector<std::vector<double>> more;
  {
    AllocationLimit limit(kLimit);
    whole = readTable(text, options);
    TableStream stream(options);
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
      stream.push(std::string_view(text).substr(at, kBlock));
      stream.take(first, nullptr, &more);
      lines += first.size();
    }
    streamed = stream.finish();
    stream.take(first, nullptr, &more);
    lines += first.size();
  }
  EXPECT_EQ(whole.error.kind, TableError::Kind::kNoMemory);
  EXPECT_TRUE(streamed);
  EXPECT_EQ(lines, static_cast<std::size_t>(kLines));
  ASSERT_EQ(more.size(), 1u);
}

TEST(TableAllocationFailure, AWholeFileLargerThanMemory) {
  test::TempDir dir;
  const std::string path = dir.write("big.dat", std::string(kLimit + 1, '5'));
  std::string text;
  TextProblem problem;
  {
    AllocationLimit limit(kLimit);
    problem = readWholeText(path, text);
  }
  EXPECT_EQ(problem.kind, TextProblem::Kind::noMemory);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(readWholeText(path, text).kind, TextProblem::Kind::none);
  EXPECT_EQ(text.size(), kLimit + 1);
}

}  // namespace
}  // namespace tavelo
