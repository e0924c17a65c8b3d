// A file that fits in one block is read and parsed on the calling thread: the load starts
// no worker, and gives the serial loader's samples. A file of several blocks still
// spreads its parse over the workers. An executable of its own, so that no other test has
// started the workers first.

#include <dirent.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel_for.h"
#include "input/sample_loader.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

// The threads of this process, as the system lists them.
int threadsOfThisProcess() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

// The samples' bits, so that a difference in the last bit shows.
std::vector<std::uint64_t> bits(const LoadResult& loaded) {
  std::vector<std::uint64_t> out;
  for (const Complex& c : loaded.set.samples) out.push_back(std::bit_cast<std::uint64_t>(c));
  return out;
}

std::string lines(int count) {
  std::string text = "T: t\nC: t v\nU: s V\n";
  for (int i = 0; i < count; ++i) text += std::to_string(i) + " " + std::to_string((i * 7) % 5 - 2) + ".25\n";
  return text;
}

TEST(SmallFileLoad, StartsNoWorkerAndGivesTheSerialSamples) {
  if (workerCount() < 2) GTEST_SKIP() << "one thread only: no worker to start";
  ASSERT_EQ(threadsOfThisProcess(), 1);
  test::TempDir dir;
  for (const int count : {0, 1, 10, 5000}) {
    const std::string path = dir.write("small" + std::to_string(count) + ".dat", lines(count));
    const LoadResult parallel = loadSamples(path, 2);
    const LoadResult serial = loadSamplesSerial(path, 2);
    ASSERT_EQ(parallel.error, serial.error) << count << " lines";
    EXPECT_EQ(bits(parallel), bits(serial)) << count << " lines";
    EXPECT_EQ(parallel.set.dataPoints, count);
    EXPECT_EQ(threadsOfThisProcess(), 1) << count << " lines";
  }
  // Several blocks (a block smaller than the file) are parsed on the workers, so the count
  // above is the small file's doing.
  LoadLimits limits;
  limits.readBlock = 1 << 12;
  const std::string path = dir.write("blocks.dat", lines(5000));
  const LoadResult parallel = loadSamples(path, 2, limits);
  ASSERT_EQ(parallel.error, LoadError::none);
  EXPECT_EQ(bits(parallel), bits(loadSamplesSerial(path, 2, limits)));
  EXPECT_GT(threadsOfThisProcess(), 1);
}

}  // namespace
}  // namespace tavelo
