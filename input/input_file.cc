#include "input/input_file.h"

#include <algorithm>
#include <new>

#include "base/limits.h"
#include "input/input_file_platform.h"

namespace tavelo {

namespace {
// What a stream keeps of its first bytes: far more than the header scan reads.
constexpr std::size_t kKeptBytes = std::size_t{64} << 10;
}  // namespace

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (fd_ >= 0) input_platform::closeFile(fd_);
  fd_ = -1;
  regular_ = false;
  sizeHint_ = 0;
  kept_ = std::string();
  keptPos_ = 0;
  replayable_ = false;
  readFailed_ = false;
}

InputFile::Status InputFile::open(const std::string& path, bool standardInput) {
  close();
  if (path.size() >= static_cast<std::size_t>(kPathCapacity)) return Status::notOpened;
  if (path.find('\0') != std::string::npos) return Status::notOpened;
  const input_platform::Opened opened =
      standardInput && path == "-" ? input_platform::openStandardInput() : input_platform::openForReading(path);
  if (opened.fd < 0) return Status::notOpened;
  if (!opened.regular) {
    try {
      kept_.reserve(kKeptBytes);
    } catch (const std::bad_alloc&) {
      input_platform::closeFile(opened.fd);
      return Status::noMemory;
    }
    replayable_ = true;
  }
  fd_ = opened.fd;
  regular_ = opened.regular;
  sizeHint_ = opened.size;
  return Status::ok;
}

bool InputFile::rewind() {
  if (fd_ < 0) return false;
  if (regular_) return input_platform::seekToStart(fd_);
  keptPos_ = 0;
  return replayable_;
}

std::size_t InputFile::read(char* into, std::size_t size) {
  if (fd_ < 0) return 0;
  std::size_t done = 0;
  if (keptPos_ < kept_.size()) {
    done = kept_.copy(into, size, keptPos_);
    keptPos_ += done;
  }
  while (done < size) {
    const long long got = input_platform::readSome(fd_, into + done, size - done);
    if (got < 0) readFailed_ = true;
    if (got <= 0) break;
    const auto count = static_cast<std::size_t>(got);
    if (replayable_) {
      // Kept while it fits in the room reserved at the open; beyond it the stream can no
      // longer be read again.
      if (kept_.size() + count <= kKeptBytes) {
        kept_.append(into + done, count);
        keptPos_ = kept_.size();
      } else {
        replayable_ = false;
        kept_ = std::string();
        keptPos_ = 0;
      }
    }
    done += count;
  }
  return done;
}

bool InputFile::readsAtOffsets() const { return fd_ >= 0 && regular_ && input_platform::readsAtOffsets(); }

std::size_t InputFile::readAt(char* into, std::size_t size, std::uint64_t offset) {
  if (!readsAtOffsets()) return 0;
  std::size_t done = 0;
  while (done < size) {
    const long long got = input_platform::readSomeAt(fd_, into + done, size - done, offset + done);
    if (got < 0) readFailed_ = true;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::uint64_t InputFile::position() const {
  if (fd_ < 0 || !regular_) return 0;
  const long long at = input_platform::position(fd_);
  return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

namespace {
constexpr std::align_val_t kHugePage{std::size_t{2} << 20};
}

void ReadBufferFree::operator()(char* buffer) const {
  if (huge) {
    ::operator delete(buffer, kHugePage);
  } else {
    ::operator delete(buffer);
  }
}

ReadBuffer newReadBuffer(std::size_t capacity) {
  // A buffer smaller than a huge page is taken as it comes: aligned, it would cost a
  // mapping twice its alignment, and a huge page zeroed for a few bytes.
  if (capacity < static_cast<std::size_t>(kHugePage)) {
    return ReadBuffer(static_cast<char*>(::operator new(capacity)), ReadBufferFree{false});
  }
  ReadBuffer buffer(static_cast<char*>(::operator new(capacity, kHugePage)), ReadBufferFree{true});
  adviseHugePages(buffer.get(), capacity);
  return buffer;
}

}  // namespace tavelo
