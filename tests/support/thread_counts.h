#pragma once

// The thread counts every fast path is checked at: the calling thread alone, three (so
// parts are uneven and some threads take several), and every hardware thread.

#include <string>

#include "base/parallel_for.h"

namespace tavelo::test {

inline constexpr int kThreadCounts[] = {1, 3, 0};

inline std::string threadsName(int threads) {
  return threads == 0 ? "all threads" : std::to_string(threads) + " threads";
}

// Sets the worker pool to `threads` for its lifetime, then back to every hardware thread.
class WorkerCount {
 public:
  explicit WorkerCount(int threads) { setWorkerCount(threads); }
  ~WorkerCount() { setWorkerCount(0); }
  WorkerCount(const WorkerCount&) = delete;
  WorkerCount& operator=(const WorkerCount&) = delete;
};

}  // namespace tavelo::test
