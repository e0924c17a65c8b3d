#include "output/output_file.h"

#include "output/output_file_platform.h"

namespace tavelo {
namespace {

// Smaller writes are gathered to this size; a larger block goes to the file as it is.
constexpr std::size_t kFlushSize = 1 << 20;

}  // namespace

OutputFile::~OutputFile() { discard(); }

OutputFile::Status OutputFile::write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return Status::writeFailed;
  if (bytes.size() >= kFlushSize) {
    // Whatever was buffered goes first, so the bytes stay in order.
    if (flush() != Status::ok) return Status::writeFailed;
    if (!file_platform::writeAll(fd_, bytes.data(), bytes.size())) failed_ = true;
    return failed_ ? Status::writeFailed : Status::ok;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) return flush();
  return Status::ok;
}

OutputFile::Status OutputFile::flush() {
  if (!file_platform::writeAll(fd_, buffer_.data(), buffer_.size())) {
    failed_ = true;
    return Status::writeFailed;
  }
  buffer_.clear();
  return Status::ok;
}

OutputFile::Status OutputFile::commit() {
  if (fd_ < 0) return Status::writeFailed;
  if (!failed_) flush();
  const int fd = fd_;
  fd_ = -1;
  if (!file_platform::closeFile(fd)) failed_ = true;
  if (failed_) {
    discard();
    return Status::writeFailed;
  }
  if (!temporary_.empty()) {
    if (!file_platform::replaceFile(temporary_, target_)) {
      discard();
      return Status::writeFailed;
    }
    temporary_.clear();
  }
  return Status::ok;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    file_platform::closeFile(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    file_platform::removeFile(temporary_);
    temporary_.clear();
  }
}

}  // namespace tavelo
