#include "input/text_blocks.h"

#include <algorithm>
#include <cstring>

namespace tavelo {

TextBlocks::TextBlocks(std::size_t blockSize)
    : blockSize_(std::max<std::size_t>(blockSize, 1)), buffer_(newReadBuffer(blockSize_ + kMaxLineLength + 1)) {}

void TextBlocks::start(InputFile& file) {
  file_ = &file;
  size_ = 0;
  ended_ = false;
}

bool TextBlocks::advance(std::size_t used) {
  if (ended_) return false;
  const std::size_t kept = size_ - std::min(used, size_);
  std::memmove(buffer_.get(), buffer_.get() + (size_ - kept), kept);
  const std::size_t got = file_->read(buffer_.get() + kept, blockSize_);
  if (got < blockSize_) ended_ = true;  // the end of the file, or a read error: both end it
  const std::size_t text = lengthBeforeCtrlZ(buffer_.get() + kept, got);
  if (text < got) ended_ = true;
  size_ = kept + text;
  return true;
}

}  // namespace tavelo
