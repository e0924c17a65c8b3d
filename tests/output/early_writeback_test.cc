// The disk writes of a growing file are started in steps behind the writer, each step
// the bytes written since the last one, and never once the writer has stopped it.

#include "output/early_writeback.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class Recorder {
 public:
  EarlyWriteback::StartWrites callback() {
    return [this](std::uint64_t offset, std::uint64_t length) {
      std::lock_guard<std::mutex> lock(mutex_);
      ranges_.emplace_back(offset, length);
      called_.notify_all();
    };
  }
  // Waits (at most ten seconds) until `count` calls have come.
  bool waitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return called_.wait_for(lock, std::chrono::seconds(10), [&] { return ranges_.size() >= count; });
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ranges_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable called_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

TEST(EarlyWriteback, StartsTheWrittenBytesInStepsFromTheFirstByte) {
  Recorder recorder;
  EarlyWriteback writeback;
  writeback.begin(recorder.callback());
  writeback.written(20 * kMiB);  // below a step: nothing yet
  writeback.written(20 * kMiB);
  ASSERT_TRUE(recorder.waitFor(1));
  writeback.written(40 * kMiB);
  ASSERT_TRUE(recorder.waitFor(2));
  writeback.written(kMiB);  // the rest is left to the rename
  writeback.stop();
  writeback.written(100 * kMiB);  // after the stop: never started
  const auto ranges = recorder.ranges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], std::make_pair(std::uint64_t{0}, 40 * kMiB));
  EXPECT_EQ(ranges[1], std::make_pair(40 * kMiB, 40 * kMiB));
}

TEST(EarlyWriteback, ASmallFileStartsNothing) {
  Recorder recorder;
  {
    EarlyWriteback writeback;
    writeback.begin(recorder.callback());
    for (int i = 0; i < 31; ++i) writeback.written(kMiB);
  }  // stopped when it goes
  EXPECT_TRUE(recorder.ranges().empty());
}

TEST(EarlyWriteback, BeginsAnewForTheNextFile) {
  Recorder first;
  Recorder second;
  EarlyWriteback writeback;
  writeback.begin(first.callback());
  writeback.written(33 * kMiB);
  ASSERT_TRUE(first.waitFor(1));
  writeback.begin(second.callback());  // the next file counts from its own first byte
  writeback.written(32 * kMiB);
  ASSERT_TRUE(second.waitFor(1));
  writeback.stop();
  EXPECT_EQ(first.ranges(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 33 * kMiB}}));
  EXPECT_EQ(second.ranges(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 32 * kMiB}}));
}

}  // namespace
}  // namespace tavelo
