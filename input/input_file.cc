#include "input/input_file.h"

#include <algorithm>
#include <new>

#include "base/limits.h"
#include "input/input_file_platform.h"

namespace tavelo {

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (fd_ >= 0) input_platform::closeFile(fd_);
  fd_ = -1;
  inMemory_ = false;
  memory_ = std::string();
  memoryPos_ = 0;
  sizeHint_ = 0;
}

InputFile::Status InputFile::open(const std::string& path) {
  close();
  if (path.size() >= static_cast<std::size_t>(kPathCapacity)) return Status::notOpened;
  if (path.find('\0') != std::string::npos) return Status::notOpened;
  const input_platform::Opened opened = input_platform::openForReading(path);
  if (opened.fd < 0) return Status::notOpened;
  fd_ = opened.fd;
  sizeHint_ = opened.size;
  return Status::ok;
}

bool InputFile::rewind() {
  if (inMemory_) {
    memoryPos_ = 0;
    return true;
  }
  return fd_ >= 0 && input_platform::seekToStart(fd_);
}

std::size_t InputFile::read(char* into, std::size_t size) {
  if (inMemory_) {
    const std::size_t n = std::min(size, memory_.size() - memoryPos_);
    memory_.copy(into, n, memoryPos_);
    memoryPos_ += n;
    return n;
  }
  if (fd_ < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const long long got = input_platform::readSome(fd_, into + done, size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

namespace {
constexpr std::align_val_t kHugePage{std::size_t{2} << 20};
}

void ReadBufferFree::operator()(char* buffer) const { ::operator delete(buffer, kHugePage); }

ReadBuffer newReadBuffer(std::size_t capacity) {
  ReadBuffer buffer(static_cast<char*>(::operator new(capacity, kHugePage)));
  adviseHugePages(buffer.get(), capacity);
  return buffer;
}

}  // namespace tavelo
