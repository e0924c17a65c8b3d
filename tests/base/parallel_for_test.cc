#include "base/parallel_for.h"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

TEST(ParallelFor, CallsEveryIndexOnce) {
  for (const int count : {0, 1, 2, 15, 16, 1000}) {
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
    parallelFor(count, [&](int i) { ++calls[static_cast<std::size_t>(i)]; });
    for (int i = 0; i < count; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)].load(), 1) << i << " of " << count;
  }
}

TEST(ParallelFor, RunsNestedCallsInsideTheTask) {
  std::atomic<int> inner{0};
  parallelFor(8, [&](int) { parallelFor(10, [&](int) { ++inner; }); });
  EXPECT_EQ(inner.load(), 80);
}

TEST(ParallelFor, LetsATaskWaitForAnEarlierOne) {
  // Tasks are handed out in order, so waiting for the previous task never deadlocks:
  // this is how the spectrum writer keeps its blocks in file order.
  std::atomic<int> done{0};
  std::vector<int> order;
  parallelFor(64, [&](int i) {
    while (done.load() != i) {
    }
    order.push_back(i);
    done.store(i + 1);
  });
  ASSERT_EQ(order.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ParallelFor, HasAtLeastOneWorker) { EXPECT_GE(workerCount(), 1); }

}  // namespace
}  // namespace tavelo
