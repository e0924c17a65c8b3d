#include "output/line_blocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "base/parallel_for.h"
#include "output/number_forms.h"

namespace tavelo {
namespace {

// The first blocks, one for every other thread, are short, so that the first write
// starts soon while the other threads begin the long blocks that follow (few and large
// writes). More short blocks fill the ring before the long ones begin, and the writer
// then waits for them; measured at 2^20 lines, half the threads is the best.
constexpr int kShortLines = 4096;
constexpr int kLongLines = 16384;

// The first line of block `block` when the first `shortBlocks` blocks are short.
long long firstLineOf(int block, int shortBlocks) {
  const long long shorter = std::min(block, shortBlocks);
  return shorter * kShortLines + (block - shorter) * static_cast<long long>(kLongLines);
}

int blockCount(int lineCount, int shortBlocks) {
  int blocks = 0;
  while (firstLineOf(blocks, shortBlocks) < lineCount) ++blocks;
  return blocks;
}

// Each block is formatted into one of a set of buffers, one for every thread, allocated
// at their first use and reused, so the text in flight stays bounded and no page is
// faulted in twice; formatted on one thread alone (inside another task, or beside
// another run's round) the blocks all use one. A block waits for a buffer only while the
// block slots_ places before it is unwritten: an earlier block. Whoever finishes the
// block that is next in the file writes it and every following block already done, so
// one thread does most of the writing while the others format.
class BlockWriter {
 public:
  BlockWriter(const BlockSink& sink, int lineCount, std::size_t maxLineLength, const LineFormatter& format)
      : sink_(sink),
        lineCount_(lineCount),
        shortBlocks_(threadsHere() / 2),
        blocks_(blockCount(lineCount, shortBlocks_)),
        slots_(std::min(blocks_, workerCount())),
        capacity_(static_cast<std::size_t>(kLongLines) * maxLineLength + kMaxNumberText),
        format_(format),
        buffers_(static_cast<std::size_t>(slots_)),
        bufferOf_(static_cast<std::size_t>(slots_), 0),
        ends_(static_cast<std::size_t>(slots_), nullptr),
        ready_(static_cast<std::size_t>(slots_), false) {
    for (int buffer = slots_ - 1; buffer >= 0; --buffer) free_.push_back(static_cast<std::size_t>(buffer));
  }

  bool run() {
    parallelFor(blocks_, [this](int block) { formatBlock(block); });
    return !failed_;
  }

 private:
  void formatBlock(int block) {
    const auto position = static_cast<std::size_t>(block % slots_);
    std::size_t buffer = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (next_ + slots_ <= block) {
        ++waiting_;
        slotFree_.wait(lock, [&] { return next_ + slots_ > block; });
        --waiting_;
      }
      // Every block holding a buffer lies below next_ + slots_, so at most slots_ - 1 others
      // hold one now and one is free: the one freed last, so that blocks formatted one after
      // the other (on a thread alone) all use the same.
      buffer = free_.back();
      free_.pop_back();
      bufferOf_[position] = buffer;
    }
    char* end = nullptr;
    if (!failed_) {
      if (!buffers_[buffer]) buffers_[buffer].reset(new (std::nothrow) char[capacity_]);
      if (buffers_[buffer]) {
        const auto first = static_cast<int>(firstLineOf(block, shortBlocks_));
        const auto last = static_cast<int>(std::min<long long>(lineCount_, firstLineOf(block + 1, shortBlocks_)));
        end = format_(buffers_[buffer].get(), first, last);
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // A block that could not be formatted fails the file like a failed write.
    if (end == nullptr) failed_ = true;
    ends_[position] = end;
    ready_[position] = true;
    if (writing_) return;
    writing_ = true;
    while (next_ < blocks_ && ready_[static_cast<std::size_t>(next_ % slots_)]) {
      const auto next = static_cast<std::size_t>(next_ % slots_);
      if (!failed_) {
        const char* text = buffers_[bufferOf_[next]].get();
        const std::string_view bytes(text, static_cast<std::size_t>(ends_[next] - text));
        lock.unlock();
        const bool written = sink_(bytes);
        lock.lock();
        if (!written) failed_ = true;
      }
      ready_[next] = false;
      free_.push_back(bufferOf_[next]);
      ++next_;
      // Waking is a system call: only when a block waits for its buffer.
      if (waiting_ > 0) slotFree_.notify_all();
    }
    writing_ = false;
  }

  const BlockSink& sink_;
  const int lineCount_;
  const int shortBlocks_;
  const int blocks_;
  const int slots_;
  const std::size_t capacity_;
  const LineFormatter& format_;
  std::vector<std::unique_ptr<char[]>> buffers_;  // allocated at their first use
  std::vector<std::size_t> free_;                 // the buffers no block holds
  std::vector<std::size_t> bufferOf_;             // by ring position: the block's buffer
  std::vector<char*> ends_;
  std::vector<bool> ready_;
  std::mutex mutex_;
  std::condition_variable slotFree_;
  int next_ = 0;          // the first block not yet written
  int waiting_ = 0;       // blocks waiting for their buffer
  bool writing_ = false;  // a thread is writing the blocks from next_ on
  std::atomic<bool> failed_{false};
};

}  // namespace

bool writeLineBlocks(const BlockSink& sink, int lineCount, std::size_t maxLineLength, const LineFormatter& format) {
  if (lineCount <= 0) return true;
  BlockWriter writer(sink, lineCount, maxLineLength, format);
  return writer.run();
}

bool writeLineBlocks(OutputFile& file, int lineCount, std::size_t maxLineLength, const LineFormatter& format) {
  const BlockSink sink = [&file](std::string_view text) { return file.write(text) == OutputFile::Status::ok; };
  return writeLineBlocks(sink, lineCount, maxLineLength, format);
}

}  // namespace tavelo
