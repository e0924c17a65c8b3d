#include "input/line_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo {

namespace {
constexpr char kCtrlZ = 26;
#ifdef _WIN32
// Windows knows neither flag (an open there never waits for a pipe's writer) and opens in
// text mode, which would translate line ends, unless told otherwise.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif
}

LineReader::LineReader(std::size_t blockSize) : blockSize_(std::max<std::size_t>(blockSize, 1)) {}

LineReader::~LineReader() { close(); }

std::FILE* openInputFile(const std::string& path) {
  if (path.size() >= static_cast<std::size_t>(kPathCapacity)) return nullptr;
  if (path.find('\0') != std::string::npos) return nullptr;
  // Opening for reading never creates the file. Only a regular file is read: the file is
  // read twice (header, then samples), which a pipe cannot give, a device such as
  // /dev/zero never ends, and a directory cannot be read. O_NONBLOCK keeps the open of a
  // pipe without a writer from waiting for one; it means nothing to a regular file.
  const int fd = ::open(path.c_str(), kOpenFlags);
  if (fd < 0) return nullptr;
  struct stat info {};
  std::FILE* file = nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (file = ::fdopen(fd, "rb")) == nullptr) {
    ::close(fd);
    return nullptr;
  }
  return file;
}

bool LineReader::open(const std::string& path) {
  close();
  if (!block_) {
    block_.reset(new (std::nothrow) char[blockSize_]);
    if (!block_) return false;
  }
  std::FILE* file = openInputFile(path);
  if (file == nullptr) return false;
  file_ = file;
  pos_ = end_ = 0;
  ended_ = false;
  return true;
}

void LineReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  pos_ = end_ = 0;
  ended_ = true;
}

bool LineReader::fill() {
  pos_ = end_ = 0;
  if (ended_) return false;
  const std::size_t got = std::fread(block_.get(), 1, blockSize_, file_);
  if (got < blockSize_) ended_ = true;  // the end of the file, or a read error: both end it
  if (const void* z = std::memchr(block_.get(), kCtrlZ, got)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) - block_.get());
    ended_ = true;
  } else {
    end_ = got;
  }
  return end_ > 0;
}

std::optional<std::string_view> LineReader::next() {
  std::size_t len = 0;
  // A NUL ends the text; the piece itself still ran to its full length.
  const auto deliver = [&] {
    const std::string_view piece(line_.data(), len);
    return piece.substr(0, piece.find('\0'));
  };
  for (;;) {
    if (pos_ == end_ && !fill()) return std::nullopt;  // an unfinished line is dropped
    const char* from = block_.get() + pos_;
    const std::size_t span = std::min(kMaxLineLength - len, end_ - pos_);
    if (const void* lf = std::memchr(from, '\n', span)) {
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
      std::memcpy(line_.data() + len, from, n);
      len += n;
      pos_ += n + 1;
      // The character before the line feed may have come from the previous block.
      if (len > 0 && line_[len - 1] == '\r') --len;
      return deliver();
    }
    std::memcpy(line_.data() + len, from, span);
    len += span;
    pos_ += span;
    if (len < kMaxLineLength) continue;
    // A full piece whose last character is a carriage return before a line feed is a
    // shorter line: the pair reads as one line feed, which ends it.
    if (line_[len - 1] == '\r' && (pos_ < end_ || fill()) && block_[pos_] == '\n') {
      --len;
      ++pos_;
    }
    return deliver();
  }
}

}  // namespace tavelo
