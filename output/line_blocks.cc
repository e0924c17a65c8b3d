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

constexpr int kBlockLines = 16384;

// Each block is formatted into one of a ring of buffers, one more than there are threads,
// allocated once and reused, so the text in flight stays bounded and no page is faulted
// in twice. A block waits for
// its buffer only while the block before it in the ring is unwritten: an earlier block.
// Whoever finishes the block that is next in the file writes it and every following
// block already done, so one thread does most of the writing while the others format.
class BlockWriter {
 public:
  BlockWriter(OutputFile& file, int lineCount, std::size_t maxLineLength, const LineFormatter& format)
      : file_(file),
        lineCount_(lineCount),
        blocks_((lineCount + kBlockLines - 1) / kBlockLines),
        slots_(std::min(blocks_, workerCount() + 1)),
        capacity_(static_cast<std::size_t>(kBlockLines) * maxLineLength + kMaxNumberText),
        format_(format),
        buffers_(static_cast<std::size_t>(slots_)),
        ends_(static_cast<std::size_t>(slots_), nullptr),
        ready_(static_cast<std::size_t>(slots_), false) {}

  bool run() {
    parallelFor(blocks_, [this](int block) { formatBlock(block); });
    return !failed_;
  }

 private:
  void formatBlock(int block) {
    const auto slot = static_cast<std::size_t>(block % slots_);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (next_ + slots_ <= block) {
        ++waiting_;
        slotFree_.wait(lock, [&] { return next_ + slots_ > block; });
        --waiting_;
      }
    }
    char* end = nullptr;
    if (!failed_) {
      if (!buffers_[slot]) buffers_[slot].reset(new (std::nothrow) char[capacity_]);
      if (buffers_[slot]) {
        const int first = block * kBlockLines;
        end = format_(buffers_[slot].get(), first, std::min(lineCount_, first + kBlockLines));
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // A block that could not be formatted fails the file like a failed write.
    if (end == nullptr) failed_ = true;
    ends_[slot] = end;
    ready_[slot] = true;
    if (writing_) return;
    writing_ = true;
    while (next_ < blocks_ && ready_[static_cast<std::size_t>(next_ % slots_)]) {
      const auto next = static_cast<std::size_t>(next_ % slots_);
      if (!failed_) {
        const char* text = buffers_[next].get();
        const std::string_view bytes(text, static_cast<std::size_t>(ends_[next] - text));
        lock.unlock();
        const bool written = file_.write(bytes) == OutputFile::Status::ok;
        lock.lock();
        if (!written) failed_ = true;
      }
      ready_[next] = false;
      ++next_;
      // Waking is a system call: only when a block waits for its buffer.
      if (waiting_ > 0) slotFree_.notify_all();
    }
    writing_ = false;
  }

  OutputFile& file_;
  const int lineCount_;
  const int blocks_;
  const int slots_;
  const std::size_t capacity_;
  const LineFormatter& format_;
  std::vector<std::unique_ptr<char[]>> buffers_;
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

bool writeLineBlocks(OutputFile& file, int lineCount, std::size_t maxLineLength, const LineFormatter& format) {
  if (lineCount <= 0) return true;
  BlockWriter writer(file, lineCount, maxLineLength, format);
  return writer.run();
}

}  // namespace tavelo
