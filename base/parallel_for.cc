#include "base/parallel_for.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <pthread.h>
#endif
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tavelo {
namespace {

constexpr int kMaxThreads = 256;

using Clock = std::chrono::steady_clock;
// How long a thread that waits looks again before it sleeps: the caller for its helpers'
// end (their last tasks are often about to end), a worker for the next round (small rounds
// often follow each other closely). Either saves a sleep and a wakeup when the wait is
// short, and costs little more than that wakeup when it is not. The look is by the clock
// with a pause between reads, never a yield: a yield is a system call, and on a loaded
// machine it hands the core to no one in particular.
constexpr auto kCallerSpin = std::chrono::microseconds(20);
constexpr auto kWorkerSpin = std::chrono::microseconds(20);
// A round this long has tasks enough to be worth more threads than those already
// started: some thread starts' time.
constexpr auto kLongRound = std::chrono::microseconds(200);

int threadsFor(int wanted) {
  if (wanted >= 1) return std::min(wanted, kMaxThreads);
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
}

thread_local bool insideTask = false;

// Tells the core that this thread spins: the other hardware thread of the core runs
// faster meanwhile, and the spin uses less power.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// Looks at `done()` until it holds or `spin` has passed; true if it holds.
template <typename Done>
bool spinUntil(Clock::duration spin, Done done) {
  const Clock::time_point end = Clock::now() + spin;
  for (;;) {
    for (int look = 0; look < 16; ++look) {
      if (done()) return true;
      pause();
    }
    if (Clock::now() >= end) return done();
  }
}

// Sleeping on a word until it no longer holds `seen`, and waking `count` of its sleepers.
// On Linux a futex, which wakes exactly as many as asked; elsewhere the standard atomic
// wait, which wakes one at a time.
#if defined(__linux__)
void sleepWhile(std::atomic<int>& word, int seen) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int));
  syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}
void wake(std::atomic<int>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
#else
void sleepWhile(std::atomic<int>& word, int seen) { word.wait(seen, std::memory_order_seq_cst); }
void wake(std::atomic<int>& word, int count) {
  if (count >= kMaxThreads) {
    word.notify_all();
  } else {
    for (int i = 0; i < count; ++i) word.notify_one();
  }
}
#endif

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

// A round hands out tickets, one for each worker it has tasks for, and wakes that many of
// the sleeping workers (fewer when workers still spin and will see the round by
// themselves). A worker with a ticket takes tasks from a shared counter until it has run
// past the end, then reports back. Only the holders of tickets take part in a round and in
// its finish count: the workers without one sleep on.
//
// Every handoff is an atomic word: the workers sleep on the round's number, the caller on
// the count of tickets not yet reported back (taken or not). `busy_` starts at the round's
// tickets; each holder takes one off when done, and the caller takes off those nobody
// took once every task has been handed out. So the round is over when it reaches 0, and
// a late worker cannot take a ticket of a round that has ended.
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
    stopping_.store(true, std::memory_order_seq_cst);
    round_.fetch_add(1, std::memory_order_seq_cst);
    wake(round_, INT_MAX);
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
    body_ = &body;
    count_ = count;
    helpers_ = helpers;
    if (helpers > running) roundStarted_ = Clock::now();
    next_.store(0, std::memory_order_relaxed);
    busy_.store(helpers, std::memory_order_relaxed);
    callerSleeps_.store(false, std::memory_order_relaxed);
    tickets_.store(helpers, std::memory_order_release);
    // A worker that spins sees the new number and takes a ticket without being woken. One
    // that stops spinning after this count has been read sees the new number before it
    // sleeps (both sides are sequentially consistent), so none is left asleep that
    // should have been woken.
    round_.fetch_add(1, std::memory_order_seq_cst);
    const int toWake = std::min(helpers, running) - spinning_.load(std::memory_order_seq_cst);
    if (toWake > 0) wake(round_, toWake);
    // The first worker; the later ones are started by the workers (startNextIfLong).
    if (running == 0 && helpers > 0) startAnother(helpers);
    takeTasks(body, count);
    // Every task has been handed out: a worker that has not taken its ticket yet has
    // nothing left to do, so the round waits only for those that did.
    const int untaken = tickets_.exchange(0, std::memory_order_acq_rel);
    if (untaken > 0) busy_.fetch_sub(untaken, std::memory_order_acq_rel);
    waitForHelpers();
    body_ = nullptr;
    return true;
  }

 private:
  void waitForHelpers() {
    const auto over = [this] { return busy_.load(std::memory_order_acquire) == 0; };
    if (spinUntil(kCallerSpin, over)) return;
    callerSleeps_.store(true, std::memory_order_seq_cst);
    for (int busy = busy_.load(std::memory_order_seq_cst); busy != 0; busy = busy_.load(std::memory_order_seq_cst)) {
      sleepWhile(busy_, busy);
    }
  }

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
      pause();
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

  // Takes one of the round's tickets, if one is left.
  bool takeTicket() {
    int left = tickets_.load(std::memory_order_relaxed);
    while (left > 0) {
      if (tickets_.compare_exchange_weak(left, left - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        return true;
      }
    }
    return false;
  }

  // Runs the round whose ticket this worker holds, then reports back.
  void helpWithRound(int index) {
    const std::function<void(int)>& body = *body_;
    const int count = count_;
    const int helpers = helpers_;
    // The newest worker carries the starts on, so that the others take tasks at once; it
    // may run before its own start is counted.
    const int running = started_.load(std::memory_order_relaxed);
    if (running < helpers && index + 1 >= running) startNextIfLong(count, helpers, roundStarted_);
    takeTasks(body, count);
    // The caller sleeps only after it has said so and seen helpers busy; this one sees
    // the word or the caller sees the end (both sequentially consistent).
    if (busy_.fetch_sub(1, std::memory_order_seq_cst) == 1 && callerSleeps_.load(std::memory_order_seq_cst)) {
      wake(busy_, 1);
    }
  }

  void work(int index) {
    for (;;) {
      const int seen = round_.load(std::memory_order_seq_cst);
      if (stopping_.load(std::memory_order_relaxed)) return;
      if (takeTicket()) {
        helpWithRound(index);
        continue;
      }
      // A round that comes while the worker spins is taken without a wakeup.
      spinning_.fetch_add(1, std::memory_order_seq_cst);
      spinUntil(kWorkerSpin, [&] { return round_.load(std::memory_order_relaxed) != seen; });
      spinning_.fetch_sub(1, std::memory_order_seq_cst);
      if (round_.load(std::memory_order_seq_cst) == seen) sleepWhile(round_, seen);
    }
  }

  std::array<Worker, kMaxThreads> workers_;  // the first started_ of them run
  std::atomic<int> started_{0};              // changed under startMutex_
  std::atomic<int> limit_;
  std::mutex startMutex_;
  std::mutex roundMutex_;
  // The round's body, task count and helpers wanted: written by the caller before it
  // hands out tickets, read by the holders of one.
  const std::function<void(int)>* body_ = nullptr;
  int count_ = 0;
  int helpers_ = 0;
  Clock::time_point roundStarted_;         // of a round that starts workers
  alignas(64) std::atomic<int> round_{0};  // the workers sleep on it; each round adds one
  std::atomic<int> tickets_{0};            // of the round, not yet taken
  std::atomic<int> spinning_{0};           // workers that look for a round before they sleep
  std::atomic<bool> stopping_{false};
  alignas(64) std::atomic<int> busy_{0};  // tickets not reported back; the caller sleeps on it
  std::atomic<bool> callerSleeps_{false};
  alignas(64) std::atomic<int> next_{0};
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
