#include "input/whole_file.h"

#include <algorithm>
#include <new>

#include "input/input_file_platform.h"

namespace tavelo {

namespace {

constexpr std::size_t kFirstRead = std::size_t{64} << 10;

struct Closer {
  int fd;
  ~Closer() { input_platform::closeFile(fd); }
};

// Reads to the end into room that doubles; a regular file's size sizes the first room,
// with a byte to spare, so that it is read in one round without a copy.
WholeFile readAll(const input_platform::Opened& opened, std::size_t maxBytes) {
  WholeFile result;
  if (opened.fd < 0) return result;
  const Closer closer{opened.fd};
  try {
    std::string& bytes = result.bytes;
    const std::size_t expected = opened.size < maxBytes ? static_cast<std::size_t>(opened.size) : maxBytes;
    std::size_t room = std::min(std::max(expected + 1, kFirstRead), maxBytes);
    std::size_t size = 0;
    for (;;) {
      if (size == room) {
        if (size == maxBytes) {  // full: the input must end here
          char more = 0;
          const long long beyond = input_platform::readSome(opened.fd, &more, 1);
          if (beyond < 0) return WholeFile{WholeFile::Status::kReadError, {}};
          if (beyond > 0) return WholeFile{WholeFile::Status::kNoMemory, {}};
          break;
        }
        room = room > maxBytes / 2 ? maxBytes : 2 * room;
      }
      bytes.resize(room);
      const long long got = input_platform::readSome(opened.fd, bytes.data() + size, room - size);
      if (got < 0) return WholeFile{WholeFile::Status::kReadError, {}};
      if (got == 0) break;
      size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    result.status = WholeFile::Status::kRead;
  } catch (const std::bad_alloc&) {
    return WholeFile{WholeFile::Status::kNoMemory, {}};
  }
  return result;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::size_t maxBytes) {
  if (path.empty() || path.find('\0') != std::string::npos) return WholeFile{};
  return readAll(input_platform::openForReading(path), maxBytes);
}

WholeFile readStandardInput(std::size_t maxBytes) { return readAll(input_platform::openStandardInput(), maxBytes); }

}  // namespace tavelo
