#include "output/output_file.h"

#include <new>

namespace tavelo {
namespace {

using file_platform::Opening;
using file_platform::Way;

// Small writes are gathered up to kFlushSize; a block of kDirectSize or more goes to the
// file as it is, without a copy.
constexpr std::size_t kFlushSize = 1 << 20;
constexpr std::size_t kDirectSize = 1 << 16;

OutputFile::Status statusOf(Opening opening) {
  switch (opening) {
    case Opening::ok: return OutputFile::Status::ok;
    case Opening::refused: return OutputFile::Status::openFailed;
    case Opening::notSafely: return OutputFile::Status::writeFailed;
  }
  return OutputFile::Status::openFailed;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

OutputFile::Status OutputFile::open(const std::string& path) {
  discard();
  failed_ = false;
  buffer_.clear();
  if (path.empty() || path.find('\0') != std::string::npos) return Status::openFailed;
  const Status status = statusOf(file_platform::openTarget(path, target_));
  // A refused target keeps nothing open that a later write could reach.
  if (status != Status::ok) discard();
  // A temporary file that will replace its target is sent to the disk as it grows.
  if (status == Status::ok && target_.way == Way::replace) {
    const int fd = target_.fd;
    writeback_.begin(
        [fd](std::uint64_t offset, std::uint64_t length) { file_platform::startDiskWrites(fd, offset, length); });
  }
  return status;
}

OutputFile::Status OutputFile::openStandardOutput() {
  discard();
  failed_ = false;
  buffer_.clear();
  const Status status = statusOf(file_platform::openStandardOutput(target_));
  if (status != Status::ok) discard();
  return status;
}

OutputFile::Status OutputFile::write(std::string_view bytes) {
  if (failed_ || target_.fd < 0) return Status::writeFailed;
  // The string's allocation is the one place that may throw: an output that does not
  // fit in memory is a write error like any other.
  try {
    // The target itself is touched only when the whole output is at hand.
    if (target_.way == Way::whenReady) {
      buffer_.append(bytes);
      return Status::ok;
    }
    if (bytes.size() >= kDirectSize) {
      // Whatever was buffered goes first, so the bytes stay in order.
      if (flush() != Status::ok) return Status::writeFailed;
      if (!file_platform::writeAll(target_, bytes.data(), bytes.size())) failed_ = true;
      if (failed_) return Status::writeFailed;
      wrote(bytes.size());
      return Status::ok;
    }
    buffer_.append(bytes);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return Status::writeFailed;
  }
  if (buffer_.size() >= kFlushSize) return flush();
  return Status::ok;
}

OutputFile::Status OutputFile::flush() {
  if (!file_platform::writeAll(target_, buffer_.data(), buffer_.size())) {
    failed_ = true;
    return Status::writeFailed;
  }
  wrote(buffer_.size());
  buffer_.clear();
  return Status::ok;
}

void OutputFile::wrote(std::size_t bytes) {
  if (target_.way == Way::replace) writeback_.written(bytes);
}

OutputFile::Status OutputFile::commit() {
  if (target_.fd < 0) return Status::writeFailed;
  if (failed_) {
    discard();
    return Status::writeFailed;
  }
  // The descriptor closes below; the disk writes under way go on without it.
  writeback_.stop();
  bool done = false;
  switch (target_.way) {
    case Way::replace: done = flush() == Status::ok && file_platform::putInPlace(target_); break;
    case Way::direct: done = flush() == Status::ok && file_platform::closeDirect(target_); break;
    case Way::whenReady: done = file_platform::writeWhole(target_, buffer_); break;
  }
  discard();
  buffer_.clear();
  failed_ = !done;
  return done ? Status::ok : Status::writeFailed;
}

void OutputFile::discard() {
  writeback_.stop();
  file_platform::discard(target_);
}

}  // namespace tavelo
