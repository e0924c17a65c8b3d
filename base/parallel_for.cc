#include "base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <new>
#include <system_error>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace tavelo {
namespace {

constexpr int kMaxThreads = 256;
// How often a thread that waits looks again, yielding its core each time, before it
// sleeps: the caller for its helpers' end (their last tasks are often about to end), a
// worker for the next round's ticket (small rounds often follow each other closely).
// Either saves a sleep and a wakeup, which cost more than a small round's tasks.
constexpr int kCallerLooks = 1000;
constexpr int kWorkerLooks = 200;

int threadsFor(int wanted) {
  if (wanted >= 1) return std::min(wanted, kMaxThreads);
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
}

thread_local bool insideTask = false;

// One worker's thread. On POSIX systems it gets a modest stack: the tasks need little, and
// the default (the stack limit, often 8 MiB each) would take most of a small address
// space once every hardware thread has one.
class WorkerThread {
 public:
  // Starts `run(argument)` on a new thread; false when the system will not start one.
  bool start(void* (*run)(void*), void* argument) {
#if defined(_WIN32)
    try {
      thread_ = std::thread(run, argument);
    } catch (const std::system_error&) {
      return false;
    }
    return true;
#else
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool sized = pthread_attr_setstacksize(&attributes, kWorkerStack) == 0;
    const bool started = sized && pthread_create(&thread_, &attributes, run, argument) == 0;
    pthread_attr_destroy(&attributes);
    started_ = started;
    return started;
#endif
  }

  void join() {
#if defined(_WIN32)
    if (thread_.joinable()) thread_.join();
#else
    if (started_) pthread_join(thread_, nullptr);
    started_ = false;
#endif
  }

 private:
#if defined(_WIN32)
  std::thread thread_;
#else
  static constexpr std::size_t kWorkerStack = std::size_t{2} << 20;
  pthread_t thread_{};
  bool started_ = false;
#endif
};

// The workers sleep until a round hands out tickets, one for each worker the round has
// tasks for, and wakes that many (fewer when workers are still looking for one). A worker
// with a ticket takes tasks from a shared counter until it has run past the end, then
// reports back. Only the holders of tickets take part in a round and in its finish
// count: the workers without one sleep on. Workers start when a round first has tasks for
// them, so a small run starts few or none.
class WorkerPool {
 public:
  explicit WorkerPool(int threads) : limit_(threads) {}

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (WorkerThread& worker : workers_) worker.join();
  }

  // The threads a round may use, the calling thread included: the count asked for, or
  // fewer once the system has refused to start one.
  int threads() const { return limit_.load(std::memory_order_relaxed); }

  // Runs one round; false, with nothing run, when another round is under way.
  bool run(int count, const std::function<void(int)>& body) {
    std::unique_lock<std::mutex> round(roundMutex_, std::try_to_lock);
    if (!round.owns_lock()) return false;
    // The calling thread takes tasks too, so count - 1 helpers at most.
    const int helpers = std::min(count - 1, threads() - 1);
    const int running = static_cast<int>(workers_.size());
    int toWake = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      tickets_ = helpers;
      // A worker still looking takes a ticket without being woken; one that is not yet
      // waiting (or not yet started) sees the tickets before it sleeps; a ticket nobody
      // took is withdrawn below.
      toWake = std::max(std::min(helpers, running) - looking_, 0);
    }
    if (toWake > 0 && toWake == running) {
      wake_.notify_all();
    } else {
      for (int i = 0; i < toWake; ++i) wake_.notify_one();
    }
    // The helpers this round has tasks for and that have not started yet start now, while
    // the ones woken above already take tasks.
    if (helpers > running) startWorkers(helpers);
    takeTasks(body, count);
    std::unique_lock<std::mutex> lock(mutex_);
    // Every task has been handed out: a worker that has not taken its ticket yet has nothing
    // left to do, so the round waits only for those that did.
    tickets_ = 0;
    if (busy_ != 0) {
      lock.unlock();
      for (int look = 0; look < kCallerLooks && busy_.load(std::memory_order_acquire) != 0; ++look) {
        std::this_thread::yield();
      }
      lock.lock();
      finished_.wait(lock, [this] { return busy_.load(std::memory_order_relaxed) == 0; });
    }
    body_ = nullptr;
    return true;
  }

 private:
  // Starts workers until `wanted` run. A thread the system will not start (a process
  // limit, no room for a stack) leaves the work to those already running, and no later
  // round asks for one again.
  void startWorkers(int wanted) {
    // The room first, so that a started thread is always kept and joined.
    int room = wanted;
    try {
      workers_.reserve(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
      room = static_cast<int>(workers_.capacity());
    }
    while (static_cast<int>(workers_.size()) < room) {
      WorkerThread worker;
      if (!worker.start(&WorkerPool::workerMain, this)) break;
      workers_.push_back(std::move(worker));
    }
    if (static_cast<int>(workers_.size()) < wanted) {
      limit_.store(static_cast<int>(workers_.size()) + 1, std::memory_order_relaxed);
    }
  }

  static void* workerMain(void* pool) {
    static_cast<WorkerPool*>(pool)->work();
    return nullptr;
  }

  void takeTasks(const std::function<void(int)>& body, int count) {
    insideTask = true;
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      body(i);
    }
    insideTask = false;
  }

  void work() {
    bool looking = false;  // counted in looking_
    for (;;) {
      const std::function<void(int)>* body;
      int count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (looking) {
          --looking_;
          looking = false;
        }
        wake_.wait(lock, [&] { return stopping_ || tickets_ > 0; });
        if (stopping_) return;
        --tickets_;
        ++busy_;
        body = body_;
        count = count_;
      }
      takeTasks(*body, count);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) finished_.notify_one();
        ++looking_;
        looking = true;
      }
      // A ticket that comes while the worker looks is taken without a wakeup.
      for (int look = 0; look < kWorkerLooks && tickets_.load(std::memory_order_relaxed) == 0; ++look) {
        std::this_thread::yield();
      }
    }
  }

  std::vector<WorkerThread> workers_;  // changed only by the round's caller
  std::atomic<int> limit_;
  std::mutex roundMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  // Under mutex_: the round's body and task count, the tickets not yet taken, and how many
  // workers hold one and have not reported back.
  const std::function<void(int)>* body_ = nullptr;
  int count_ = 0;
  std::atomic<int> tickets_{0};  // changed under mutex_, read without it while a worker looks
  int looking_ = 0;              // workers looking for a ticket before they sleep
  std::atomic<int> busy_{0};     // changed under mutex_, read without it while the caller looks
  bool stopping_ = false;
  std::atomic<int> next_{0};
};

std::mutex poolMutex;
// Never destroyed at exit: its idle threads end with the process, which then need not
// wake and join them first. Only a new count replaces it.
WorkerPool* current = nullptr;
int wantedThreads = 0;

WorkerPool& pool() {
  std::lock_guard<std::mutex> lock(poolMutex);
  if (current == nullptr) current = new WorkerPool(threadsFor(wantedThreads));
  return *current;
}

}  // namespace

int workerCount() { return pool().threads(); }

int threadsHere() { return insideTask ? 1 : workerCount(); }

void setWorkerCount(int threads) {
  std::unique_ptr<WorkerPool> earlier;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    wantedThreads = threads;
    earlier.reset(std::exchange(current, nullptr));
  }
  // The earlier workers are stopped and joined here, outside the lock.
}

void parallelFor(int count, const std::function<void(int)>& body) {
  if (count <= 0) return;
  if (count > 1 && !insideTask && pool().threads() > 1 && pool().run(count, body)) return;
  const bool outer = insideTask;
  insideTask = true;
  for (int i = 0; i < count; ++i) body(i);
  insideTask = outer;
}

}  // namespace tavelo
