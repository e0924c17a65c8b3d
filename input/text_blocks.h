#pragma once

// TextBlocks: an input file's text in large blocks, with Ctrl-Z applied, for readers that
// find lines in a buffer (base/text_rules.h). What a reader has not used of one block is
// carried to the front of the next, so every read of the line rules lies whole in one
// block: at most kMaxLineLength + 1 characters are ever carried.

#include <cstddef>

#include "base/text_rules.h"
#include "input/input_file.h"

namespace tavelo {

class TextBlocks {
 public:
  // `blockSize` (at least 1) is the size of each read from the file. Throws std::bad_alloc
  // when the buffer cannot be had.
  explicit TextBlocks(std::size_t blockSize);

  // Starts reading `file` from its current position; the buffer is empty.
  void start(InputFile& file);

  // The text not yet used, and whether the file ends with it.
  const char* data() const { return buffer_.get(); }
  std::size_t size() const { return size_; }
  bool ended() const { return ended_; }

  // Drops the first `used` characters and reads the next block behind the rest; false,
  // changing nothing, once the file has ended.
  bool advance(std::size_t used);

 private:
  std::size_t blockSize_;
  ReadBuffer buffer_;
  InputFile* file_ = nullptr;
  std::size_t size_ = 0;
  bool ended_ = true;
};

}  // namespace tavelo
