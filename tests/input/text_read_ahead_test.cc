// The blocks read ahead on a thread of their own are the source's text in order, each but
// the last of the block size, on one thread and on several; a reader that stops early
// stops the reading thread, and a source that fails ends the blocks with its problem.

#include "input/text_read_ahead.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/compressed_fixtures.h"
#include "tests/support/garbage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

// Every block of `path` read ahead in blocks of `blockSize`, as read.
std::vector<std::string> blocksOf(const std::string& path, std::size_t blockSize, std::size_t buffers) {
  TextSource source;
  EXPECT_EQ(source.open(path).kind, TextProblem::Kind::none);
  TextReadAhead ahead(source, blockSize, buffers);
  std::vector<std::string> blocks;
  for (std::string_view block = ahead.next(); !block.empty(); block = ahead.next()) blocks.emplace_back(block);
  EXPECT_TRUE(ahead.next().empty()) << "the end stays the end";
  return blocks;
}

struct Shape {
  int threads;
  std::size_t blockSize;
  std::size_t buffers;
  std::size_t textSize;
};

TEST(TextReadAhead, GivesTheTextInOrderInBlocksOfItsSize) {
  test::TempDir dir;
  for (const Shape& shape : {Shape{1, 1000, 2, 10500}, Shape{4, 1000, 2, 10500}, Shape{4, 1000, 3, 10000},
                             Shape{4, 4096, 5, 3}, Shape{4, 7, 2, 0}, Shape{15, 65536, 2, 1 << 20}}) {
    const test::WorkerCount threads(shape.threads);
    const std::string text = "t,v\n" + test::garbage(shape.textSize, 5);
    const std::string path = dir.write("text", text);
    const std::string where = std::to_string(shape.threads) + " threads, blocks of " + std::to_string(shape.blockSize) +
                              ", " + std::to_string(shape.buffers) + " buffers, " + std::to_string(text.size()) +
                              " bytes";
    const std::vector<std::string> blocks = blocksOf(path, shape.blockSize, shape.buffers);
    std::string joined;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (i + 1 < blocks.size()) {
        EXPECT_EQ(blocks[i].size(), shape.blockSize) << where << ", block " << i;
      }
      joined += blocks[i];
    }
    EXPECT_EQ(blocks.size(), (text.size() + shape.blockSize - 1) / shape.blockSize) << where;
    EXPECT_TRUE(joined == text) << where << ": the blocks are not the text";
  }
}

// The threads of this process, as the system lists them.
int threadsOfThisProcess() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A file known to be smaller than a block is read in one block on the calling thread;
// one of a block or more still gets its reading thread.
TEST(TextReadAhead, ASmallFileIsReadInOneBlockWithoutAThread) {
  const test::WorkerCount threads(4);
  test::TempDir dir;
  struct Case {
    std::size_t textSize;
    std::size_t blockSize;
    bool thread;
  };
  for (const Case& c :
       {Case{61, 1 << 20, false}, Case{100'000, 1 << 20, false}, Case{0, 4096, false}, Case{20000, 4096, true}}) {
    const std::string text = "t,v\n" + test::garbage(c.textSize, 7);
    const std::string path = dir.write("small", text);
    const std::string where = std::to_string(text.size()) + " bytes, blocks of " + std::to_string(c.blockSize);
    TextSource source;
    ASSERT_EQ(source.open(path).kind, TextProblem::Kind::none);
    const int before = threadsOfThisProcess();
    TextReadAhead ahead(source, c.blockSize, 2);
    const std::string_view first = ahead.next();
    EXPECT_EQ(threadsOfThisProcess() > before, c.thread) << where;
    if (!c.thread) {
      EXPECT_TRUE(first == text) << where;
      EXPECT_TRUE(ahead.next().empty()) << where;
    }
  }
}

TEST(TextReadAhead, AReaderThatStopsEarlyEndsTheReadingThread) {
  const test::WorkerCount threads(4);
  test::TempDir dir;
  const std::string text = "t,v\n" + test::garbage(200000, 3);
  const std::string path = dir.write("text", text);
  for (int taken = 0; taken < 4; ++taken) {
    TextSource source;
    ASSERT_EQ(source.open(path).kind, TextProblem::Kind::none);
    {
      TextReadAhead ahead(source, 100, 2);
      for (int i = 0; i < taken; ++i) {
        EXPECT_EQ(ahead.next(), std::string_view(text).substr(static_cast<std::size_t>(i) * 100, 100));
      }
    }  // must return, the reading thread waiting on a full buffer or not
    // The source goes on where the reading thread left it: never before the blocks taken.
    char next[100];
    const std::size_t got = source.read(next, sizeof next);
    EXPECT_EQ(got, sizeof next);
    EXPECT_EQ(std::string_view(text).find(std::string_view(next, got)) % 100, 0u);
    EXPECT_GE(std::string_view(text).find(std::string_view(next, got)), static_cast<std::size_t>(taken) * 100);
  }
}

TEST(TextReadAhead, ASourceThatFailsEndsTheBlocksWithItsProblem) {
  test::TempDir dir;
  const std::vector<test::PackingCase> packings = test::builtInPackings();
  if (packings.empty()) GTEST_SKIP() << "no compressed format in this build";
  const test::WorkerCount threads(4);
  for (const test::PackingCase& packing : packings) {
    std::string text;
    for (int i = 0; i < 60000; ++i) text += std::to_string(i) + "," + std::to_string(i % 97) + "\n";
    const std::string whole = test::compressedText(packing.packing, text);
    const std::string path = dir.write("cut", whole.substr(0, whole.size() * 2 / 3));
    TextSource source;
    ASSERT_EQ(source.open(path).kind, TextProblem::Kind::none) << packing.name;
    std::string read;
    {
      TextReadAhead ahead(source, 4096, 2);
      for (std::string_view block = ahead.next(); !block.empty(); block = ahead.next()) read += block;
    }
    EXPECT_TRUE(source.failed()) << packing.name;
    EXPECT_EQ(source.problem().message, path + ": the " + packing.name + " data is cut short");
    EXPECT_LT(read.size(), text.size()) << packing.name;
    EXPECT_TRUE(text.starts_with(read)) << packing.name << ": what was read is not the text's start";
  }
}

}  // namespace
}  // namespace tavelo
