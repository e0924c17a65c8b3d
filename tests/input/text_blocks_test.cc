// The blocks of a file are the same whether the next block is read in place, read ahead
// into the second buffer, or read ahead in pieces at their own offsets on several
// threads: the same texts, the same carried rests, Ctrl-Z and the end in the same block.

#include "input/text_blocks.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel_for.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

struct Block {
  std::string text;
  bool ended;
  bool operator==(const Block&) const = default;
};

// Reads the whole file, leaving a rest of up to kMaxLineLength + 1 characters unused each
// time, as the readers do; `ahead` reads every next block ahead, in pieces on the threads.
std::vector<Block> blocksOf(const std::string& path, std::size_t blockSize, bool ahead) {
  InputFile file;
  EXPECT_EQ(file.open(path), InputFile::Status::ok);
  TextBlocks blocks(blockSize, ahead);
  blocks.start(file);
  std::mt19937 generator(7);
  std::vector<Block> seen;
  std::size_t used = 0;
  while (blocks.advance(used)) {
    seen.push_back({std::string(blocks.data(), blocks.size()), blocks.ended()});
    if (ahead) {
      const int pieces = blocks.startReadAhead();
      parallelFor(pieces, [&](int piece) { blocks.readAheadPiece(piece); });
      blocks.finishReadAhead();
    }
    const std::size_t rest = std::min(blocks.size(), std::size_t(generator() % (kMaxLineLength + 2)));
    used = blocks.size() - rest;
  }
  return seen;
}

TEST(TextBlocks, ReadAheadInPiecesGivesTheSameBlocks) {
  std::mt19937 generator(3);
  std::string content;
  while (content.size() < 700'000) content += std::to_string(generator() % 100000) + (generator() % 5 ? "\n" : "\r\n");
  test::TempDir dir;
  // Ctrl-Z nowhere, in a later piece of a block, and at the very start.
  std::string withCtrlZ = content;
  withCtrlZ[450'123] = kCtrlZ;
  std::string startsWithCtrlZ = content;
  startsWithCtrlZ[0] = kCtrlZ;
  for (const std::string& text : {content, withCtrlZ, startsWithCtrlZ, std::string()}) {
    const std::string path = dir.write("blocks.dat", text);
    // One piece, pieces that end short of the block, and blocks longer than the file.
    for (const std::size_t blockSize :
         {std::size_t{1000}, std::size_t{131'079}, std::size_t{300'000}, std::size_t{1} << 20}) {
      const std::vector<Block> inPlace = blocksOf(path, blockSize, false);
      for (const int threads : test::kThreadCounts) {
        const test::WorkerCount count(threads);
        EXPECT_TRUE(blocksOf(path, blockSize, true) == inPlace)
            << "block " << blockSize << ", " << text.size() << " bytes, " << test::threadsName(threads);
      }
    }
  }
}

}  // namespace
}  // namespace tavelo
