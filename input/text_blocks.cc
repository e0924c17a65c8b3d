/*
 * Feeds a reader one block of file text after another, moving the unused rest of each block in
 * front of the next. Without a spare buffer, advance reads straight behind that rest; with one,
 * the next block is read into the spare and advance swaps the two buffers. The pending and read
 * flags keep the read-ahead steps in order, and advance runs all three steps itself when no block
 * is ready. A block shorter than asked for, or one holding a Ctrl-Z, ends the text.
 */
#include "input/text_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/parallel_for.h"

namespace tavelo {
namespace {

// A block read at offsets is read in up to this many pieces, none below kMinPiece.
constexpr std::size_t kMaxPieces = 8;
constexpr std::size_t kMinPiece = std::size_t{64} << 10;

}  // namespace

TextBlocks::TextBlocks(std::size_t blockSize, bool withReadAhead)
    : blockSize_(std::max<std::size_t>(blockSize, 1)), buffer_(newReadBuffer(blockSize_ + kCarryRoom)) {
  if (withReadAhead) {
    spare_ = newReadBuffer(blockSize_ + kCarryRoom);
    // A block of 200000 bytes gives 200000 / 65536 = 3 pieces of 66667 bytes, rounded up so that
    // they cover the block; the last one reads the remaining 66666.
    const std::size_t pieces = std::clamp<std::size_t>(blockSize_ / kMinPiece, 1, kMaxPieces);
    pieceSize_ = (blockSize_ + pieces - 1) / pieces;
    pieceGot_.resize((blockSize_ + pieceSize_ - 1) / pieceSize_);
  }
  data_ = buffer_.get();
}

void TextBlocks::start(InputFile& file) {
  file_ = &file;
  data_ = buffer_.get();
  size_ = 0;
  ended_ = false;
  atOffsets_ = spare_ && file.readsAtOffsets();
  offset_ = atOffsets_ ? file.position() : 0;
  aheadPending_ = false;
  aheadRead_ = false;
}

int TextBlocks::startReadAhead() {
  // Returning 0 while a block is pending or waiting to be used keeps the spare buffer from being
  // overwritten before advance has taken it.
  if (!spare_ || ended_ || aheadRead_ || aheadPending_) return 0;
  aheadPending_ = true;
  return atOffsets_ ? static_cast<int>(pieceGot_.size()) : 1;
}

void TextBlocks::readAheadPiece(int piece) {
  char* const into = spare_.get() + kCarryRoom;
  if (!atOffsets_) {
    pieceGot_[0] = file_->read(into, blockSize_);
    return;
  }
  const std::size_t from = static_cast<std::size_t>(piece) * pieceSize_;
  pieceGot_[static_cast<std::size_t>(piece)] =
      file_->readAt(into + from, std::min(pieceSize_, blockSize_ - from), offset_ + from);
}

void TextBlocks::finishReadAhead() {
  if (!aheadPending_) return;
  aheadPending_ = false;
  // The block is what the pieces read up to the first one that came short: the end of the
  // file, or a read error; both end it.
  std::size_t got = 0;
  if (!atOffsets_) {
    got = pieceGot_[0];
  } else {
    for (std::size_t piece = 0; piece < pieceGot_.size(); ++piece) {
      got += pieceGot_[piece];
      // Bytes after a short piece would leave a gap in the text, so later pieces are not counted
      // even if they read something.
      if (pieceGot_[piece] < std::min(pieceSize_, blockSize_ - piece * pieceSize_)) break;
    }
    offset_ += got;
  }
  char* const into = spare_.get() + kCarryRoom;
  aheadEnded_ = got < blockSize_;
  aheadSize_ = lengthBeforeCtrlZ(into, got);
  if (aheadSize_ < got) aheadEnded_ = true;
  aheadRead_ = true;
}

void TextBlocks::readAheadHere() {
  const int pieces = startReadAhead();
  parallelFor(pieces, [this](int piece) { readAheadPiece(piece); });
  finishReadAhead();
}

bool TextBlocks::advance(std::size_t used) {
  if (ended_) return false;
  const std::size_t kept = size_ - std::min(used, size_);
  if (spare_) {
    if (!aheadRead_) readAheadHere();
    // The new block already lies at kCarryRoom, so the rest is copied to end exactly there and the
    // two join without moving the block. This needs `kept` to be at most kCarryRoom: the caller
    // must use enough of each block.
    char* const into = spare_.get() + kCarryRoom - kept;
    std::memcpy(into, data_ + (size_ - kept), kept);
    // The swap exchanges ownership, not bytes, so `into` stays valid and now points into buffer_.
    // It must follow the copy, which still reads from the old block.
    std::swap(buffer_, spare_);
    data_ = into;
    size_ = kept + aheadSize_;
    ended_ = aheadEnded_;
    aheadRead_ = false;
    return true;
  }
  char* const front = buffer_.get();
  // Source and target share one buffer and may overlap, hence memmove.
  std::memmove(front, data_ + (size_ - kept), kept);
  const std::size_t got = file_->read(front + kept, blockSize_);
  if (got < blockSize_) ended_ = true;  // the end of the file, or a read error: both end it
  const std::size_t text = lengthBeforeCtrlZ(front + kept, got);
  if (text < got) ended_ = true;
  data_ = front;
  size_ = kept + text;
  return true;
}

}  // namespace tavelo
