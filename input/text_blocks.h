#pragma once

// TextBlocks: an input file's text in large blocks, with Ctrl-Z applied, for readers that
// find lines in a buffer (base/text_rules.h). What a reader has not used of one block is
// carried to the front of the next, so every read of the line rules lies whole in one
// block: at most kMaxLineLength + 1 characters are ever carried.
//
// With read-ahead, a second buffer takes the next block while other threads still read
// the current one; the next advance then puts the carried rest in front of it. A regular
// file is read ahead in pieces at their own offsets, which several threads read at once.
// The blocks are the same either way.

#include <cstddef>
#include <cstdint>
#include <vector>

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
  // it was read ahead already); false, changing nothing, once the file has ended.
  bool advance(std::size_t used);

  // Reading ahead, in three steps: startReadAhead (alone) gives the number of pieces to
  // read, 0 when there is nothing to read ahead; readAheadPiece(i) for each of them, on
  // any threads and while others read the current block; then finishReadAhead (alone).
  int startReadAhead();
  void readAheadPiece(int piece);
  void finishReadAhead();

 private:
  // Room in front of a block read ahead for the rest carried from the block before.
  static constexpr std::size_t kCarryRoom = kMaxLineLength + 1;

  void readAheadHere();

  std::size_t blockSize_;
  ReadBuffer buffer_;
  ReadBuffer spare_;  // with read-ahead: where the next block is read
  InputFile* file_ = nullptr;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool ended_ = true;
  // Reading ahead: the pieces of the next block and what each read; the offset of the
  // next block when the file is read at offsets.
  std::size_t pieceSize_ = 0;
  std::vector<std::size_t> pieceGot_;
  bool atOffsets_ = false;
  std::uint64_t offset_ = 0;
  bool aheadPending_ = false;
  bool aheadRead_ = false;
  std::size_t aheadSize_ = 0;  // the text read ahead, Ctrl-Z applied
  bool aheadEnded_ = false;
};

}  // namespace tavelo
