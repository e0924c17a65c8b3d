#pragma once

// EarlyWriteback: starts the disk writes of a large temporary output file while the rest
// of it is still being written, on a thread of its own.
//
// When a rename puts a new file over an earlier one, the file system starts writing every
// byte of the new file that is not on its way to the disk yet, inside the rename: for a
// few hundred megabytes that takes tens to hundreds of milliseconds, with the run waiting.
// Started here while the writer goes on, most of that work is done by the time of the
// rename. Nothing changes in what a crash can leave: the rename still starts the rest.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tavelo {

class EarlyWriteback {
 public:
  // Starts the disk writes of `length` bytes from `offset` on; it may take a while.
  using StartWrites = std::function<void(std::uint64_t offset, std::uint64_t length)>;

  EarlyWriteback() = default;
  ~EarlyWriteback() { stop(); }
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;

  // From now on `startWrites` is called for every kStep bytes reported written.
  void begin(StartWrites startWrites);
  // The file has grown by `bytes` at its end.
  void written(std::uint64_t bytes);
  // Waits for the call under way, if any; none follows. Must come before the file closes.
  void stop();

 private:
  static constexpr std::uint64_t kStep = std::uint64_t{32} << 20;

  void run();

  StartWrites startWrites_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable more_;
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;
  bool stopping_ = false;
  bool unavailable_ = true;  // not begun, or no thread could be started: the rename does it all
};

}  // namespace tavelo
