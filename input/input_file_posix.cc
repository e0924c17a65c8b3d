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

namespace {

// A character device is read only when it is a terminal or the null device: any other
// (/dev/zero, /dev/urandom) never ends.
bool endingDevice(int fd, const struct stat& info) {
  if (isatty(fd)) return true;
  struct stat null {};
  return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == info.st_rdev;
}

Opened opened(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode) ||
      (S_ISCHR(info.st_mode) && !endingDevice(fd, info))) {
    ::close(fd);
    return {};
  }
  const bool regular = S_ISREG(info.st_mode);
  return {fd, regular, regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
}

}  // namespace

Opened openForReading(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting before its kind is known.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
    // A FIFO opened without waiting reads as empty until its writer comes: open it again
    // the ordinary way, which waits for the writer as a reader of a FIFO expects. The
    // first descriptor stays open until then, so a writer that comes in between always
    // finds a reader and never loses its bytes to a closed pipe.
    int waiting = -1;
    do waiting = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (waiting < 0 && errno == EINTR);
    ::close(fd);
    if (waiting < 0) return {};
    fd = waiting;
  } else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return opened(fd);
}

Opened openStandardInput() {
  const int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return {};
#ifdef F_SETPIPE_SZ
  // A pipe of a megabyte (the usual most a user may set; refused quietly otherwise): a
  // long input then comes in fewer reads, each waking the writer fewer times.
  fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
  return opened(fd);
}

long long readSome(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool seekToStart(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

bool readsAtOffsets() { return true; }

long long readSomeAt(int fd, char* into, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

long long position(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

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
