#pragma once

// randomSweep: a check of a fast path against its exact reference on many random values,
// spread over the worker pool. Task t of 64 draws from its own generator seeded with
// seed + t, so a failure is repeatable; the first ten failures are reported.

#include <atomic>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/parallel_for.h"

namespace tavelo::test {

// Calls check(generator) `count` times in all; `check` returns an empty string when the
// value it drew passes, else what went wrong. Returns the number of failures.
template <class Generator = std::mt19937, class Check>
int randomSweep(unsigned seed, long long count, Check check) {
  constexpr int kTasks = 64;
  std::atomic<int> wrong{0};
  parallelFor(kTasks, [&](int task) {
    Generator generator(seed + static_cast<unsigned>(task));
    for (long long i = 0; i < count / kTasks; ++i) {
      const std::string failure = check(generator);
      if (!failure.empty() && wrong++ < 10) ADD_FAILURE() << failure;
    }
  });
  return wrong.load();
}

}  // namespace tavelo::test
