#pragma once

// TextBlocks: an input file's text in large blocks, with Ctrl-Z applied, for readers that
// find lines in a buffer (base/text_rules.h). What a reader has not used of one block is
// carried to the front of the next, so every read of the line rules lies whole in one
// block: at most kMaxLineLength + 1 characters are ever carried.
//
// With read-ahead, a second buffer takes the next block (readAhead) while other threads
// still read the current one; the next advance then puts the carried rest in front of it.
// The blocks are the same either way.

#include <cstddef>

#include "base/text_rules.h"
#include "input/input_file.h"

namespace tavelo {

class TextBlocks {
 public:
  // `blockSize` (at least 1) is the size of each read from the file. Throws std::bad_alloc
  // when the buffers cannot be had.
  explicit TextBlocks(std::size_t blockSize, bool withReadAhead = false);

  // Starts reading `file` from its current position; the buffer is empty.
  void start(InputFile& file);

  // The text not yet used, and whether the file ends with it.
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool ended() const { return ended_; }

  // Drops the first `used` characters and reads the next block behind the rest (unless
  // readAhead has read it already); false, changing nothing, once the file has ended.
  bool advance(std::size_t used);

  // With read-ahead only: reads the block after the current one into the second buffer.
  // Touches neither the current block nor its size, so it may run while other threads
  // read them; nothing is read once the file has ended.
  void readAhead();

 private:
  // Room in front of a block read ahead for the rest carried from the block before.
  static constexpr std::size_t kCarryRoom = kMaxLineLength + 1;

  std::size_t blockSize_;
  ReadBuffer buffer_;
  ReadBuffer spare_;  // with read-ahead: where the next block is read
  InputFile* file_ = nullptr;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool ended_ = true;
  bool aheadRead_ = false;
  std::size_t aheadSize_ = 0;  // the text read ahead, Ctrl-Z applied
  bool aheadEnded_ = false;
};

}  // namespace tavelo
