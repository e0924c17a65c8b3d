#include "output/earlier_file.h"

#include <atomic>

#include <unistd.h>

namespace tavelo {
namespace {
std::atomic<bool> freedAside{false};
}  // namespace

void freeEarlierFilesAside(bool aside) { freedAside.store(aside); }

void releaseEarlierFile(int fd) {
  if (fd < 0) return;
#if defined(__linux__)
  if (freedAside.load()) {
    const pid_t child = ::fork();
    if (child == 0) {
      // Only calls that are safe after a fork of a process with threads. Every other
      // descriptor goes first, so that no reader of a pipe the run shares waits for it.
      if (fd > 0) ::close_range(0, static_cast<unsigned>(fd) - 1, 0);
      ::close_range(static_cast<unsigned>(fd) + 1, ~0u, 0);
      ::close(fd);
      ::_exit(0);
    }
    // With the child started, this close only drops one of two references; when no
    // child could be started it frees the blocks here, as a plain close does.
  }
#endif
  ::close(fd);
}

}  // namespace tavelo
