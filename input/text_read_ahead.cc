#include "input/text_read_ahead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "base/parallel_for.h"

namespace tavelo {
namespace {

// The smallest block of a small file: a file that grows while it is read goes on in
// blocks of at least this.
constexpr std::size_t kSmallestBlock = std::size_t{4} << 10;

}  // namespace

TextReadAhead::TextReadAhead(TextSource& source, std::size_t blockSize, std::size_t buffers)
    : source_(source), blockSize_(std::max<std::size_t>(blockSize, 1)) {
  // One thread is what the caller may use (TAVELO_THREADS=1, or inside a task of the
  // pool, as each of many files is): the blocks are read on the calling thread.
  // A file known to be smaller than a block is read on the calling thread, in one read of
  // a block just larger than the file (which meets its end): a thread and buffers of the
  // full size would cost more than the read.
  std::size_t count = 1;
  if (const std::uint64_t size = source.sizeHint(); size != 0 && size < blockSize_) {
    blockSize_ = std::min(blockSize_, std::max<std::size_t>(static_cast<std::size_t>(size) + 1, kSmallestBlock));
  } else if (threadsHere() > 1) {
    count = std::max<std::size_t>(buffers, 2);
  }
  for (std::size_t i = 0; i < count; ++i) {
    buffers_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
    free_.push_back(count - 1 - i);
  }
  filled_.resize(count);
  if (count == 1) return;
  try {
    thread_ = std::thread([this] { readAll(); });
  } catch (const std::system_error&) {
    // No thread to be had: read on the calling thread.
  }
}

TextReadAhead::~TextReadAhead() { stop(); }

void TextReadAhead::stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TextReadAhead::readAll() {
  for (;;) {
    std::size_t buffer = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
      if (stopping_) return;
      buffer = free_.back();
      free_.pop_back();
    }
    // The source fills the block unless the text ends (or fails) first.
    const std::size_t got = source_.read(buffers_[buffer].get(), blockSize_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      filled_[(firstFilled_ + filledCount_) % filled_.size()] = {buffer, got};
      ++filledCount_;
      if (got < blockSize_) ended_ = true;
    }
    changed_.notify_all();
    if (got < blockSize_) return;
  }
}

std::string_view TextReadAhead::next() {
  if (!thread_.joinable()) {
    if (ended_) return {};
    const std::size_t got = source_.read(buffers_.front().get(), blockSize_);
    if (got < blockSize_) ended_ = true;
    return {buffers_.front().get(), got};
  }
  Filled block;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
      free_.push_back(handedOut_);
      holding_ = false;
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return filledCount_ > 0 || ended_; });
    if (filledCount_ == 0) return {};
    block = filled_[firstFilled_];
    firstFilled_ = (firstFilled_ + 1) % filled_.size();
    --filledCount_;
    handedOut_ = block.buffer;
    holding_ = true;
  }
  return {buffers_[block.buffer].get(), block.size};
}

}  // namespace tavelo
