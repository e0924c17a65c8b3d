#include "output/write_signals_posix.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tavelo::write_signals {
namespace {

constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};
constexpr int kFatal[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kSignalCount = 6;

// A temporary file for the handler: the name is written before the folder is published,
// and the folder is withdrawn before the name may change, so the handler never reads a
// name being written. Everything it touches is a plain array or a lock-free atomic.
struct Slot {
  std::atomic<int> folder{-1};
  char name[32] = {};
};
constexpr int kSlots = 64;
Slot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

std::mutex holdMutex;
int holds = 0;
struct sigaction earlier[kSignalCount];
bool replaced[kSignalCount] = {};

extern "C" void removeTemporariesAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    const int folder = slot.folder.load(std::memory_order_acquire);
    if (folder >= 0) ::unlinkat(folder, slot.name, 0);
  }
  // SA_RESETHAND has put back the default action; the signal, blocked while this handler
  // runs, ends the process as soon as the handler returns.
  ::raise(signal);
  errno = savedErrno;
}

void takeOver(int index, int signal, void (*handler)(int), int flags) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
      (current.sa_flags & SA_SIGINFO) != 0) {
    return;
  }
  struct sigaction ours {};
  ours.sa_handler = handler;
  ours.sa_flags = flags;
  ::sigemptyset(&ours.sa_mask);
  if (::sigaction(signal, &ours, &earlier[index]) == 0) replaced[index] = true;
}

}  // namespace

void hold() {
  std::lock_guard<std::mutex> lock(holdMutex);
  if (holds++ > 0) return;
  int index = 0;
  for (int signal : kIgnored) takeOver(index++, signal, SIG_IGN, 0);
  for (int signal : kFatal)
    takeOver(index++, signal, removeTemporariesAndEnd, static_cast<int>(SA_RESETHAND | SA_RESTART));
}

void release() {
  std::lock_guard<std::mutex> lock(holdMutex);
  if (holds == 0 || --holds > 0) return;
  int index = 0;
  for (int signal : kIgnored) {
    if (replaced[index]) ::sigaction(signal, &earlier[index], nullptr);
    replaced[index++] = false;
  }
  for (int signal : kFatal) {
    if (replaced[index]) ::sigaction(signal, &earlier[index], nullptr);
    replaced[index++] = false;
  }
}

int track(int folder, const char* name) {
  if (folder < 0 || std::strlen(name) >= sizeof(Slot::name)) return -1;
  std::lock_guard<std::mutex> lock(holdMutex);
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].folder.load(std::memory_order_relaxed) >= 0) continue;
    std::strcpy(slots[i].name, name);
    slots[i].folder.store(folder, std::memory_order_release);
    return i;
  }
  return -1;
}

void forget(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].folder.store(-1, std::memory_order_release);
}

}  // namespace tavelo::write_signals
