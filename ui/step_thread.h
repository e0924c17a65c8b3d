#pragma once

// StepThread: the one thread on which a window runs its long steps, one after the other.
// It starts with the first step and lives as long as its owner, so that a step's memory
// (read buffers, the set) comes from the same place at every step instead of from a
// fresh thread's own.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavelo::ui {

class StepThread {
 public:
  StepThread() = default;
  ~StepThread();
  StepThread(const StepThread&) = delete;
  StepThread& operator=(const StepThread&) = delete;

  // Runs `work` on the thread, then `ended` there too (to tell the window); false, with
  // neither run, when no thread can be had. One step at a time: the previous one must have
  // ended (wait() returned).
  bool start(std::function<void()> work, std::function<void()> ended = {});
  // Waits until the step started last has ended; at most `timeout` when given.
  void wait();
  bool waitFor(std::chrono::milliseconds timeout);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> work_;
  std::function<void()> ended_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace tavelo::ui
