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

int threadsFor(int wanted) {
  if (wanted >= 1) return std::min(wanted, kMaxThreads);
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
}

thread_local bool insideTask = false;

// The workers sleep until a round starts, take tasks from a shared counter and report
// back when the counter has run past the end.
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      busy_ = static_cast<int>(workers_.size());
      ++generation_;
    }
    wake_.notify_all();
    takeTasks(body, count);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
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
    unsigned long long seen = 0;
    for (;;) {
      const std::function<void(int)>* body;
      int count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        body = body_;
        count = count_;
      }
      takeTasks(*body, count);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) finished_.notify_one();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex roundMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void(int)>* body_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int busy_ = 0;
  unsigned long long generation_ = 0;
  bool stopping_ = false;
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
