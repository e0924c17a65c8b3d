#pragma once

// StepProgress: how far a long step has come, and whether its user asked it to stop. The
// step advances it on its own thread while another thread (a window's) reads it and may
// cancel; every member is safe to use from both at once.
//
// The amounts are in the step's own unit (bytes read, stages done). A step that cannot
// tell its total leaves it at 0, and fraction() is then negative: the bar goes on without
// a measure. Cancelling only asks: the step stops at its next look, and the caller throws
// away whatever it made.

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tavelo {

class StepProgress {
 public:
  void setTotal(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }
  void setDone(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
  void advance(std::uint64_t amount) { done_.fetch_add(amount, std::memory_order_relaxed); }

  std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }
  std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }
  // From 0 to 1; negative while the total is unknown.
  double fraction() const {
    const std::uint64_t total = this->total();
    if (total == 0) return -1.0;
    return std::min(1.0, static_cast<double>(done()) / static_cast<double>(total));
  }

  // A step that cannot stop halfway says so before it starts: its window offers no Cancel.
  void setCancellable(bool cancellable) { cancellable_.store(cancellable, std::memory_order_relaxed); }
  bool cancellable() const { return cancellable_.load(std::memory_order_relaxed); }

  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> total_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> cancellable_{true};
};

}  // namespace tavelo
