#include "output/earlier_file.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#endif

namespace tavelo {
namespace {

std::atomic<bool> freedAside{false};

#if defined(__linux__)
// The child shares the run's memory (nothing is copied to start it, and the run's own end
// does not wait for its memory to be given back either), so it uses nothing but its own
// stack and plain system calls. Every other descriptor goes first, so that no reader of a
// pipe the run shares waits for it.
int closeAside(void* argument) {
  const auto fd = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(argument));
  if (fd > 0) ::syscall(SYS_close_range, 0u, fd - 1, 0u);
  ::syscall(SYS_close_range, fd + 1, ~0u, 0u);
  ::syscall(SYS_close, fd);
  ::syscall(SYS_exit, 0);
  return 0;
}

void startClosingAside(int fd) {
  constexpr std::size_t kStack = std::size_t{64} << 10;
  // The stack stays mapped: the child may still run on it when this process ends.
  void* const stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return;
  void* const argument = reinterpret_cast<void*>(static_cast<std::uintptr_t>(fd));
  if (::clone(closeAside, static_cast<char*>(stack) + kStack, CLONE_VM | SIGCHLD, argument) < 0) {
    ::munmap(stack, kStack);
  }
}
#endif

}  // namespace

void freeEarlierFilesAside(bool aside) { freedAside.store(aside); }

void releaseEarlierFile(int fd) {
  if (fd < 0) return;
#if defined(__linux__)
  // With the child started, this close only drops one of two references; when no child
  // could be started it frees the blocks here, as a plain close does.
  if (freedAside.load()) startClosingAside(fd);
#endif
  ::close(fd);
}

}  // namespace tavelo
