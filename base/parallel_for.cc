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

// The workers sleep until a round hands out tickets, one for each worker the round has
// tasks for, and wakes that many (fewer when workers are still looking for one). A worker
// with a ticket takes tasks from a shared counter until it has run past the end, then
// reports back. Only the holders of tickets take part in a round and in its finish
// count: the workers without one sleep on.
class WorkerPool {
 public:
  explicit WorkerPool(int threads) {
    // A thread the system will not start leaves the work to those already running.
    try {
      workers_.reserve(static_cast<std::size_t>(threads - 1));
      for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs one round; false, with nothing run, when another round is under way.
  bool run(int count, const std::function<void(int)>& body) {
    std::unique_lock<std::mutex> round(roundMutex_, std::try_to_lock);
    if (!round.owns_lock()) return false;
    // The calling thread takes tasks too, so count - 1 helpers at most.
    const int helpers = std::min(count - 1, static_cast<int>(workers_.size()));
    int toWake = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      tickets_ = helpers;
      // A worker still looking takes a ticket without being woken; one that is not yet
      // waiting sees the tickets before it sleeps; a ticket nobody took is withdrawn below.
      toWake = std::max(helpers - looking_, 0);
    }
    if (toWake == static_cast<int>(workers_.size())) {
      wake_.notify_all();
    } else {
      for (int i = 0; i < toWake; ++i) wake_.notify_one();
    }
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

  std::vector<std::thread> workers_;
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
