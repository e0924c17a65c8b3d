/*
 * Hands steps from the owner to one thread, made at the first start. The step and the flags busy_
 * and quit_ are guarded by mutex_, and changed_ signals both a new step and its end.
 */
#include "ui/step_thread.h"

#include <system_error>
#include <utility>

namespace tavelo::ui {

StepThread::~StepThread() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A step already running is finished before join returns; one not yet taken is dropped,
    // because loop looks at quit_ first.
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool StepThread::start(std::function<void()> work, std::function<void()> ended) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = std::move(work);
    ended_ = std::move(ended);
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

void StepThread::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

bool StepThread::waitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return !busy_; });
}

void StepThread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || (busy_ && work_); });
    if (quit_) return;
    std::function<void()> work = std::move(work_);
    std::function<void()> ended = std::move(ended_);
    work_ = nullptr;
    ended_ = nullptr;
    // Unlocked while the step runs, so that waitFor can time out and the destructor can set quit_.
    lock.unlock();
    work();
    if (ended) ended();
    lock.lock();
    // Cleared only after `ended` has returned, so calling wait() from within `ended` would block
    // forever.
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace tavelo::ui
