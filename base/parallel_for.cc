#include "base/parallel_for.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <system_error>
#include <mutex>
#include <thread>
#include <utility>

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

using Clock = std::chrono::steady_clock;
// A round this long has tasks enough to be worth more threads than those already
// started: some thread starts' time.
constexpr auto kLongRound = std::chrono::microseconds(200);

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
// count: the workers without one sleep on.
//
// Workers start when a round has tasks for more of them than run: the caller of the
// first such round starts one, and the newest worker, when it has a ticket, starts the
// next before it takes tasks, once the round has lasted kLongRound and as long as tasks
// are left. So a round of long tasks has every thread it can use after a few thread
// starts, each made while the earlier threads already work, and a round of short tasks,
// done before that, starts one worker at most.
class WorkerPool {
 public:
  explicit WorkerPool(int threads) : limit_(threads) {}

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    const int started = started_.load(std::memory_order_acquire);
    for (int i = 0; i < started; ++i) workers_[static_cast<std::size_t>(i)].thread.join();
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
    const int running = started_.load(std::memory_order_relaxed);
    int toWake = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      count_ = count;
      helpers_ = helpers;
      if (helpers > running) roundStarted_ = Clock::now();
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
    // The first worker; the later ones are started by the workers (startNextIfLong).
    if (running == 0 && helpers > 0) startAnother(helpers);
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
  // Starts one more worker when fewer than `wanted` run. Called by the round's caller and
  // by workers that hold a ticket, so never after the round has ended and never while the
  // pool is destroyed. A thread the system will not start (a process limit, no room for a
  // stack) leaves the work to those already running, and no later round asks again.
  void startAnother(int wanted) {
    std::lock_guard<std::mutex> lock(startMutex_);
    const int started = started_.load(std::memory_order_relaxed);
    if (started >= wanted || started + 1 >= threads()) return;
    Worker& worker = workers_[static_cast<std::size_t>(started)];
    worker.pool = this;
    worker.index = started;
    if (!worker.thread.start(&WorkerPool::workerMain, &worker)) {
      limit_.store(started + 1, std::memory_order_relaxed);
      return;
    }
    started_.store(started + 1, std::memory_order_release);
  }

  // A new worker starts the next one once the round has lasted longer than a few thread
  // starts and still has tasks left: a round of short tasks is over before that.
  void startNextIfLong(int count, int helpers, Clock::time_point roundStarted) {
    while (next_.load(std::memory_order_relaxed) < count && Clock::now() - roundStarted < kLongRound) {
      std::this_thread::yield();
    }
    if (next_.load(std::memory_order_relaxed) < count) startAnother(helpers);
  }

  struct Worker {
    WorkerPool* pool = nullptr;
    int index = 0;  // in the order of the starts
    WorkerThread thread;
  };

  static void* workerMain(void* started) {
    const Worker& worker = *static_cast<const Worker*>(started);
    worker.pool->work(worker.index);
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

  void work(int index) {
    bool looking = false;  // counted in looking_
    for (;;) {
      const std::function<void(int)>* body;
      int count;
      int helpers;
      Clock::time_point started;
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
        helpers = helpers_;
        started = roundStarted_;
      }
      // The newest worker carries the starts on, so that the others take tasks at once;
      // it may run before its own start is counted.
      const int running = started_.load(std::memory_order_relaxed);
      if (running < helpers && index + 1 >= running) startNextIfLong(count, helpers, started);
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

  std::array<Worker, kMaxThreads> workers_;  // the first started_ of them run
  std::atomic<int> started_{0};              // changed under startMutex_
  std::atomic<int> limit_;
  std::mutex startMutex_;
  std::mutex roundMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  // Under mutex_: the round's body, task count and helpers wanted, the tickets not yet
  // taken, and how many workers hold one and have not reported back.
  const std::function<void(int)>* body_ = nullptr;
  int count_ = 0;
  int helpers_ = 0;
  Clock::time_point roundStarted_;  // of a round that starts workers
  std::atomic<int> tickets_{0};     // changed under mutex_, read without it while a worker looks
  int looking_ = 0;                 // workers looking for a ticket before they sleep
  std::atomic<int> busy_{0};        // changed under mutex_, read without it while the caller looks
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
