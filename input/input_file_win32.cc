// The input file's calls on Windows, through the C runtime's descriptors.

#include <cstdint>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "input/input_file.h"
#include "input/input_file_platform.h"

namespace tavelo {
namespace input_platform {

Opened openForReading(const std::string& path) {
  // Binary: the runtime would otherwise translate line ends, which our own rules do.
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return {};
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
    ::_close(fd);
    return {};
  }
  const bool regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  return {fd, regular, regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
}

Opened openStandardInput() {
  const int fd = ::_dup(0);
  if (fd < 0) return {};
  ::_setmode(fd, _O_BINARY);
  struct _stat64 info {};
  const bool regular = ::_fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
  return {fd, regular, regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
}

long long readSome(int fd, char* into, std::size_t size) {
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return ::_read(fd, into, chunk);
}

bool seekToStart(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) == 0; }

// The runtime's descriptors read at their one position only.
bool readsAtOffsets() { return false; }

long long readSomeAt(int, char*, std::size_t, std::uint64_t) { return -1; }

long long position(int fd) { return ::_lseeki64(fd, 0, SEEK_CUR); }

void closeFile(int fd) { ::_close(fd); }

}  // namespace input_platform

void adviseHugePages(const void*, std::size_t) {}

}  // namespace tavelo
