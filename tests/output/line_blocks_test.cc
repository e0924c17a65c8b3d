// Lines written in blocks formatted on several threads into a ring of reused buffers:
// the file holds every line once and in order whatever the thread count, and a failed
// write ends the run with false instead of waiting for buffers that never come free.

#include "output/line_blocks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel_for.h"
#include "output/output_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

constexpr std::size_t kMaxLine = 40;

// Line r: its number and a tail whose length varies, so blocks differ in size.
std::string lineText(int r) {
  return std::to_string(r) + ":" + std::string(static_cast<std::size_t>(r % 23), static_cast<char>('a' + r % 26)) +
         "\r\n";
}

char* formatLines(char* out, int first, int last) {
  for (int r = first; r < last; ++r) {
    const std::string text = lineText(r);
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  }
  return out;
}

TEST(LineBlocks, WritesEveryLineOnceAndInOrder) {
  // One block, exactly one, one line more, and enough blocks for the ring to wrap often.
  for (const int lines : {1, 16383, 16384, 16385, 16384 * 41 + 7}) {
    std::string expected;
    for (int r = 0; r < lines; ++r) expected += lineText(r);
    for (const int threads : test::kThreadCounts) {
      const test::WorkerCount count(threads);
      test::TempDir dir;
      const std::string path = dir.file("lines.txt");
      OutputFile file;
      ASSERT_EQ(file.open(path), OutputFile::Status::ok);
      ASSERT_TRUE(writeLineBlocks(file, lines, kMaxLine, formatLines));
      ASSERT_EQ(file.commit(), OutputFile::Status::ok);
      const test::FileContent written = test::readFile(path);
      ASSERT_EQ(written.bytes.size(), expected.size()) << lines << " lines, " << test::threadsName(threads);
      EXPECT_TRUE(written.bytes == expected) << lines << " lines, " << test::threadsName(threads);
    }
  }
}

TEST(LineBlocks, WritesEveryLineInsideAnotherParallelTask) {
  // Several files at once, one per task, as a run over many files writes them: each
  // writer runs on its task's thread alone.
  const int lines = 16384 * 5 + 3;
  std::string expected;
  for (int r = 0; r < lines; ++r) expected += lineText(r);
  test::TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) paths.push_back(dir.file("lines" + std::to_string(i) + ".txt"));
  std::vector<int> written(paths.size(), 0);
  parallelFor(static_cast<int>(paths.size()), [&](int i) {
    OutputFile file;
    const auto k = static_cast<std::size_t>(i);
    written[k] = file.open(paths[k]) == OutputFile::Status::ok && writeLineBlocks(file, lines, kMaxLine, formatLines) &&
                 file.commit() == OutputFile::Status::ok;
  });
  for (std::size_t k = 0; k < paths.size(); ++k) {
    ASSERT_TRUE(written[k]) << paths[k];
    EXPECT_TRUE(test::readFile(paths[k]).bytes == expected) << paths[k];
  }
}

#if defined(__linux__)
TEST(LineBlocks, AFailedWriteEndsTheRunWithFalse) {
  // /dev/full takes no byte: the first block's write fails, and every later block,
  // waiting for a buffer of the ring, must still come to an end.
  for (const int threads : test::kThreadCounts) {
    const test::WorkerCount count(threads);
    OutputFile file;
    ASSERT_EQ(file.open("/dev/full"), OutputFile::Status::ok);
    EXPECT_FALSE(writeLineBlocks(file, 16384 * 60, kMaxLine, formatLines)) << test::threadsName(threads);
    EXPECT_EQ(file.commit(), OutputFile::Status::writeFailed);
  }
}
#endif

}  // namespace
}  // namespace tavelo
