// The input file's calls on POSIX systems.

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "input/input_file.h"
#include "input/input_file_platform.h"

namespace tavelo {
namespace input_platform {

Opened openForReading(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return {};
  }
  const bool regular = S_ISREG(info.st_mode);
  if (!regular) {
    // Only a regular file is read: the file is read twice (header, then samples), which a
    // pipe cannot give, and a device such as /dev/zero never ends.
    ::close(fd);
    return {};
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return {fd, regular, regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
}

long long readSome(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool seekToStart(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

void closeFile(int fd) { ::close(fd); }

}  // namespace input_platform

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kPage = 4096;
  const auto first = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tavelo
