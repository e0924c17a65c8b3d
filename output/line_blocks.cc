#include "output/line_blocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "output/number_forms.h"
#include "base/parallel_for.h"

namespace tavelo {
namespace {

constexpr int kBlockLines = 16384;

class BlockWriter {
 public:
  BlockWriter(OutputFile& file, int lineCount, std::size_t maxLineLength, const LineFormatter& format)
      : file_(file), lineCount_(lineCount), maxLineLength_(maxLineLength), format_(format) {}

  bool run() {
    const int blocks = (lineCount_ + kBlockLines - 1) / kBlockLines;
    parallelFor(blocks, [this](int block) { writeBlock(block); });
    return !failed_;
  }

 private:
  void writeBlock(int block) {
    const int first = block * kBlockLines;
    const int last = std::min(lineCount_, first + kBlockLines);
    const std::size_t capacity = static_cast<std::size_t>(last - first) * maxLineLength_ + kMaxNumberText;
    std::unique_ptr<char[]> text(failed_ ? nullptr : new (std::nothrow) char[capacity]);
    char* end = text ? format_(text.get(), first, last) : nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return next_ == block; });
    // A block that could not be formatted fails the file like a failed write.
    if (!text) failed_ = true;
    if (!failed_) {
      lock.unlock();
      const bool written = file_.write(std::string_view(text.get(), static_cast<std::size_t>(end - text.get()))) ==
                           OutputFile::Status::ok;
      lock.lock();
      if (!written) failed_ = true;
    }
    ++next_;
    turn_.notify_all();
  }

  OutputFile& file_;
  const int lineCount_;
  const std::size_t maxLineLength_;
  const LineFormatter& format_;
  std::mutex mutex_;
  std::condition_variable turn_;
  int next_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace

bool writeLineBlocks(OutputFile& file, int lineCount, std::size_t maxLineLength, const LineFormatter& format) {
  if (lineCount <= 0) return true;
  BlockWriter writer(file, lineCount, maxLineLength, format);
  return writer.run();
}

}  // namespace tavelo
