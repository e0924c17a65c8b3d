#include "input/text_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavelo {

TextBlocks::TextBlocks(std::size_t blockSize, bool withReadAhead)
    : blockSize_(std::max<std::size_t>(blockSize, 1)), buffer_(newReadBuffer(blockSize_ + kCarryRoom)) {
  if (withReadAhead) spare_ = newReadBuffer(blockSize_ + kCarryRoom);
  data_ = buffer_.get();
}

void TextBlocks::start(InputFile& file) {
  file_ = &file;
  data_ = buffer_.get();
  size_ = 0;
  ended_ = false;
  aheadRead_ = false;
}

void TextBlocks::readAhead() {
  if (!spare_ || ended_ || aheadRead_) return;
  char* const into = spare_.get() + kCarryRoom;
  const std::size_t got = file_->read(into, blockSize_);
  // The end of the file, or a read error: both end it.
  aheadEnded_ = got < blockSize_;
  aheadSize_ = lengthBeforeCtrlZ(into, got);
  if (aheadSize_ < got) aheadEnded_ = true;
  aheadRead_ = true;
}

bool TextBlocks::advance(std::size_t used) {
  if (ended_) return false;
  const std::size_t kept = size_ - std::min(used, size_);
  if (spare_) {
    readAhead();
    char* const into = spare_.get() + kCarryRoom - kept;
    std::memcpy(into, data_ + (size_ - kept), kept);
    std::swap(buffer_, spare_);
    data_ = into;
    size_ = kept + aheadSize_;
    ended_ = aheadEnded_;
    aheadRead_ = false;
    return true;
  }
  char* const front = buffer_.get();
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
