#pragma once

// parallelFor for tasks that allocate: a task whose memory runs out ends quietly (the
// pool's tasks must not throw), the tasks not yet begun are skipped, and std::bad_alloc
// is thrown again on the calling thread once every task has ended.

#include <atomic>
#include <cstddef>
#include <new>

#include "base/parallel_for.h"

namespace tavelo {

template <class Body>
void parallelTasks(std::size_t count, const Body& body) {
  std::atomic<bool> ranOut{false};
  parallelFor(static_cast<int>(count), [&](int index) {
    if (ranOut.load(std::memory_order_relaxed)) return;
    try {
      body(static_cast<std::size_t>(index));
    } catch (const std::bad_alloc&) {
      ranOut = true;
    }
  });
  if (ranOut) throw std::bad_alloc();
}

}  // namespace tavelo
