/*
 * Counts the bytes the writer reports and passes each backlog of at least kStep to a callback on a
 * second thread. written() advances the end and wakes run(), which claims everything from started_
 * up to written_; stop() sets a flag and joins. mutex_ guards both counters.
 */
#include "output/early_writeback.h"

#include <new>
#include <system_error>
#include <utility>

namespace tavelo {

void EarlyWriteback::begin(StartWrites startWrites) {
  // Joins the thread of an earlier begin(), so the callback and counters are replaced while
  // nothing uses them.
  stop();
  std::lock_guard<std::mutex> lock(mutex_);
  startWrites_ = std::move(startWrites);
  written_ = 0;
  started_ = 0;
  stopping_ = false;
  unavailable_ = !startWrites_;
}

void EarlyWriteback::written(std::uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unavailable_ || stopping_) return;
    written_ += bytes;
    if (written_ - started_ < kStep) return;
  }
  // The thread starts only once there is work for it, so small files never have one.
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      unavailable_ = true;
    } catch (const std::bad_alloc&) {
      unavailable_ = true;
    }
  }
  more_.notify_one();
}

void EarlyWriteback::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  more_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void EarlyWriteback::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    more_.wait(lock, [this] { return stopping_ || written_ - started_ >= kStep; });
    if (stopping_) return;
    const std::uint64_t from = started_;
    const std::uint64_t length = written_ - from;
    started_ = written_;
    // The lock is dropped during the slow call so that written() can keep counting; started_ has
    // already moved, so the next range begins where this one ends.
    lock.unlock();
    startWrites_(from, length);
    lock.lock();
  }
}

}  // namespace tavelo
