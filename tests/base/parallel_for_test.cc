#include "base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/thread_counts.h"

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

TEST(ParallelFor, ThreadsHereIsOneInsideATask) {
  setWorkerCount(3);
  EXPECT_EQ(threadsHere(), 3);
  std::vector<int> inside(6, 0);
  parallelFor(6, [&](int i) { inside[static_cast<std::size_t>(i)] = threadsHere(); });
  EXPECT_EQ(inside, std::vector<int>(6, 1));
  EXPECT_EQ(threadsHere(), 3);  // and the pool's count again once the round is over
  setWorkerCount(0);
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

// The threads each task ran on, when every task waits until all have started: with
// fewer threads than tasks some task never starts and the wait ends at the deadline.
std::vector<std::thread::id> threadsOfWaitingTasks(int tasks) {
  std::vector<std::thread::id> ids(static_cast<std::size_t>(tasks));
  std::atomic<int> started{0};
  parallelFor(tasks, [&](int i) {
    ids[static_cast<std::size_t>(i)] = std::this_thread::get_id();
    ++started;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (started.load() < tasks && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  });
  return ids;
}

TEST(ParallelFor, RunsOnExactlyTheThreadsAskedFor) {
  for (const int threads : {3, 2, 5}) {
    setWorkerCount(threads);
    EXPECT_EQ(workerCount(), threads);
    const std::vector<std::thread::id> ids = threadsOfWaitingTasks(threads);
    const std::set<std::thread::id> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads)) << threads << " threads";
    EXPECT_EQ(distinct.count(std::this_thread::get_id()), 1u) << "the calling thread takes part";
  }
  setWorkerCount(0);
}

#ifdef __linux__
// How often each of the threads `tids` has gone to sleep: a worker that is woken for a
// round and sleeps again adds one, a worker left asleep does not.
std::map<long, long> sleepsOf(const std::set<long>& tids) {
  std::map<long, long> sleeps;
  for (const long tid : tids) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sleeps[tid] = std::stol(line.substr(line.find(':') + 1));
    }
  }
  return sleeps;
}

// Waits until every thread of `tids` sleeps (a worker may still be looking for a ticket a
// while after its round); false if one is still running after some seconds.
bool allAsleep(const std::set<long>& tids) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    bool asleep = true;
    for (const long tid : tids) {
      std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
      const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const std::size_t close = text.rfind(')');
      asleep = asleep && close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
    }
    if (asleep) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ParallelFor, ARoundWakesOnlyTheWorkersItHasTasksFor) {
  const test::WorkerCount pool(8);
  // The workers' thread ids, from a round in which all eight threads take a task.
  std::mutex mutex;
  std::set<long> workers;
  std::atomic<int> started{0};
  parallelFor(8, [&](int) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      workers.insert(syscall(SYS_gettid));
    }
    ++started;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (started.load() < 8 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  });
  workers.erase(syscall(SYS_gettid));
  ASSERT_EQ(workers.size(), 7u);
  for (int k = 1; k <= 4; ++k) {
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(allAsleep(workers));
      const std::map<long, long> before = sleepsOf(workers);
      parallelFor(k, [](int) {});
      ASSERT_TRUE(allAsleep(workers));  // a woken worker asleep again
      const std::map<long, long> after = sleepsOf(workers);
      ASSERT_EQ(after.size(), 7u);
      int woken = 0;
      for (const auto& [tid, count] : after) woken += before.at(tid) != count ? 1 : 0;
      EXPECT_LE(woken, k - 1) << k << " tasks, round " << round;
    }
  }
}
#endif

// Rounds that follow each other closely meet workers still looking for the next one, and
// rounds after a pause meet them asleep: either way every task runs once, each round ends
// only when its last task has, and a round needs no wakeup to complete.
TEST(ParallelFor, ManyShortRoundsInARowRunEveryTaskOnce) {
  for (const int threads : {1, 2, 3, 0}) {
    const test::WorkerCount pool(threads);
    std::vector<std::atomic<int>> calls(64);
    for (int round = 0; round < 3000; ++round) {
      const int tasks = 1 + round % 13;
      std::atomic<int> ended{0};
      parallelFor(tasks, [&](int i) {
        ++calls[static_cast<std::size_t>(i)];
        ++ended;
      });
      ASSERT_EQ(ended.load(), tasks) << "round " << round << " returned before its tasks ended, " << threads
                                     << " threads";
      if (round % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the workers sleep
    }
    // Task i runs in the rounds of more than i tasks: those whose round number modulo 13
    // is at least i.
    for (int i = 0; i < 13; ++i) {
      int rounds = 0;
      for (int round = 0; round < 3000; ++round) rounds += round % 13 >= i ? 1 : 0;
      EXPECT_EQ(calls[static_cast<std::size_t>(i)].load(), rounds) << "task " << i << ", " << threads << " threads";
    }
    EXPECT_EQ(calls[13].load(), 0);
  }
}

// A round whose helpers take long makes the caller stop looking and sleep: it is woken
// when the last of them reports back, and not before. Each task waits until two have
// started, so at least one runs on a worker; those on a worker are the slow ones.
TEST(ParallelFor, ACallerThatSleepsWaitsForItsSlowestHelper) {
  const test::WorkerCount pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  for (const int tasks : {2, 4}) {
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(tasks));
    std::atomic<int> started{0};
    parallelFor(tasks, [&](int i) {
      ++started;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (started.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      if (std::this_thread::get_id() != caller) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done[static_cast<std::size_t>(i)].store(1);
    });
    for (int i = 0; i < tasks; ++i)
      EXPECT_EQ(done[static_cast<std::size_t>(i)].load(), 1) << "task " << i << " of " << tasks;
  }
}

#ifdef __linux__
// Workers that have gone to sleep are woken by the next round that has tasks for them:
// a round whose tasks each wait until all have started ends only if each got a thread.
TEST(ParallelFor, SleepingWorkersAreWokenByTheNextRound) {
  const test::WorkerCount pool(6);
  std::set<long> workers;
  for (const int tasks : {6, 2, 4, 6, 3}) {
    std::mutex mutex;
    std::set<long> ran;
    std::atomic<int> started{0};
    parallelFor(tasks, [&](int) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ran.insert(syscall(SYS_gettid));
      }
      ++started;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (started.load() < tasks && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    });
    EXPECT_EQ(ran.size(), static_cast<std::size_t>(tasks)) << tasks << " tasks after the workers slept";
    ran.erase(syscall(SYS_gettid));
    workers.insert(ran.begin(), ran.end());
    ASSERT_TRUE(allAsleep(workers)) << "a worker keeps running after its round";
  }
  EXPECT_EQ(workers.size(), 5u);
}
#endif

#ifdef __linux__
// The threads of this process, the calling thread included. A joined worker may stay
// listed a moment after its end, so a count expected to fall is read until it does.
int processThreads(int atMost = 1 << 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) threads += entry.is_directory();
    if (threads <= atMost || std::chrono::steady_clock::now() > deadline) return threads;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Rounds of a pool of eight threads in turn, each with the process's thread count after
// it: a round starts only the workers its tasks need beyond those already running, and a
// new count stops the earlier pool's workers before any of its own start. A round whose
// tasks wait until all have started lasts until every thread it needs is up; one of
// tasks that end by themselves may end sooner, with fewer.
TEST(ParallelFor, StartsWorkersOnlyWhenARoundHasTasksForThem) {
  setWorkerCount(8);
  const int alone = processThreads(1);
  ASSERT_EQ(alone, 1) << "no worker runs before the first round";
  EXPECT_EQ(workerCount(), 8);
  EXPECT_EQ(processThreads(), 1) << "asking for the count starts none";
  struct Round {
    int tasks;
    bool waiting;      // every task waits until all have started, so each needs a thread
    int threadsAfter;  // exactly, after a waiting round; at most, after another
  };
  int before = 1;
  for (const Round& round : {Round{1, false, 1}, Round{3, true, 3}, Round{2, false, 3}, Round{6, true, 6},
                             Round{3, true, 6}, Round{100, false, 8}, Round{8, true, 8}, Round{100, false, 8}}) {
    if (round.waiting) {
      const std::vector<std::thread::id> ids = threadsOfWaitingTasks(round.tasks);
      EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), static_cast<std::size_t>(round.tasks));
      EXPECT_EQ(processThreads(), std::max(round.threadsAfter, before)) << "after a round of " << round.tasks;
    } else {
      parallelFor(round.tasks, [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
      const int after = processThreads();
      EXPECT_LE(after, round.threadsAfter) << "after a round of " << round.tasks << " tasks";
      EXPECT_GE(after, before) << "workers end only with their pool";
    }
    before = processThreads();
  }
  setWorkerCount(3);
  EXPECT_EQ(processThreads(1), 1) << "the earlier workers are stopped";
  EXPECT_EQ(workerCount(), 3);
  parallelFor(50, [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
  EXPECT_LE(processThreads(), 3);
  setWorkerCount(0);
}
#endif

// What each task computes depends on its index alone: the same on one thread and on a
// pool whose workers start round by round, at every count of tasks.
TEST(ParallelFor, ResultsOfAGrowingPoolEqualThoseOnOneThread) {
  const auto resultsOf = [](int tasks) {
    std::vector<double> values(static_cast<std::size_t>(tasks));
    parallelFor(tasks, [&](int i) {
      double v = 1.0 + i;
      for (int k = 0; k < 200; ++k) v = v * 0.999 + static_cast<double>((i * 31 + k) % 17);
      values[static_cast<std::size_t>(i)] = v;
    });
    return values;
  };
  std::vector<std::vector<double>> alone;
  {
    const test::WorkerCount one(1);
    for (const int tasks : {1, 2, 5, 9, 64}) alone.push_back(resultsOf(tasks));
  }
  const test::WorkerCount pool(6);
  std::size_t at = 0;
  for (const int tasks : {1, 2, 5, 9, 64}) EXPECT_EQ(resultsOf(tasks), alone[at++]) << tasks << " tasks";
}

TEST(ParallelFor, OneThreadRunsEverythingOnTheCallingThread) {
  setWorkerCount(1);
  EXPECT_EQ(workerCount(), 1);
  std::vector<std::thread::id> ids(100);
  parallelFor(100, [&](int i) { ids[static_cast<std::size_t>(i)] = std::this_thread::get_id(); });
  for (const std::thread::id id : ids) EXPECT_EQ(id, std::this_thread::get_id());
  setWorkerCount(0);
}

TEST(ParallelFor, EveryHardwareThreadByDefault) {
  setWorkerCount(0);
  const unsigned hardware = std::thread::hardware_concurrency();
  EXPECT_EQ(workerCount(), hardware == 0 ? 1 : static_cast<int>(std::min(hardware, 256u)));
}

}  // namespace
}  // namespace tavelo
