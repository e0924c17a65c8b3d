/*
 * Shares the indices of a parallelFor among a fixed set of threads, built on first use and kept
 * for the rest of the program. The calling thread takes indices as well and returns only after
 * each worker has reported back. A call made inside a task, or while another round holds the pool,
 * runs its indices in order on its own thread instead.
 */
#include "spectrum/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace tavelo {
namespace {

constexpr int kMaxThreads = 256;

// Text such as "4x", "" or "0" falls back to the hardware count, and "1000" gives 256.
// hardware_concurrency may return 0 when it cannot tell.
int threadsWanted() {
  if (const char* text = std::getenv("TAVELO_THREADS")) {
    char* end = nullptr;
    const long wanted = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && wanted >= 1) return static_cast<int>(std::min<long>(wanted, kMaxThreads));
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
}

thread_local bool insideTask = false;

// The workers sleep until a round starts, take tasks from a shared counter and report
// back when the counter has run past the end.
class WorkerPool {
 public:
  explicit WorkerPool(int threads) {
    // Counts from 1 because the caller is a thread of the round too: 8 wanted means 7 workers.
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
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
      // Counts workers, not tasks: even one that wakes too late for a task must check in, so none
      // can still use body or next_ when run returns.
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
    // Each thread overshoots once: 3 tasks on 4 threads leave next_ at 7.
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
        // The generation keeps a worker from re-entering a finished round and from missing one
        // that began before it waited.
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

WorkerPool& pool() {
  static WorkerPool instance(threadsWanted());
  return instance;
}

}  // namespace

int workerCount() { return pool().threads(); }

void parallelFor(int count, const std::function<void(int)>& body) {
  if (count <= 0) return;
  if (count > 1 && !insideTask && pool().threads() > 1 && pool().run(count, body)) return;
  // Restored rather than cleared, so a nested loop leaves the enclosing task's flag set.
  const bool outer = insideTask;
  insideTask = true;
  for (int i = 0; i < count; ++i) body(i);
  insideTask = outer;
}

}  // namespace tavelo
