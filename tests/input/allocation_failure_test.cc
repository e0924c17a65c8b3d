// Memory that runs out while a file is loaded. This executable replaces the global
// operator new with one that refuses, while a limit is armed, every block larger than
// the limit, so the loader meets a real std::bad_alloc where its set grows. The load must
// say "Could not allocate memory." and leave the previous set, its counts and, in the
// window, the button states exactly as they were.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/batch_run.h"
#include "run/messages.h"
#include "run/session.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main_dialog_fixture.h"

namespace tavelo {
namespace {

using test::AllocationLimit;

// 2^22 data lines need a set of 32 MiB; blocks of 16 MiB are enough for everything else
// a load takes (read buffers, a line, a field table), so the set is what cannot grow.
constexpr int kBigLines = 1 << 22;
constexpr std::size_t kLimit = std::size_t{16} << 20;
std::string bigFile() {
  std::string content = "T: big\nC: n\n";
  content.reserve(2 * kBigLines + 16);
  for (int i = 0; i < kBigLines; ++i) content += "5\n";
  return content;
}

std::vector<float> realParts(const std::vector<Complex>& samples) {
  std::vector<float> out;
  for (const Complex& c : samples) out.push_back(c.real());
  return out;
}

TEST(AllocationFailure, TheLoaderSaysSoAndTheSessionKeepsThePreviousSet) {
  test::TempDir dir;
  Session session;
  const std::string small = dir.write("small.dat", "T: small\n1\n2\n3\n");
  ASSERT_TRUE(session.readHeader(small).ok());
  ASSERT_TRUE(session.inputData(small, 1, 10.0f).ok());

  const std::string big = dir.write("big.dat", bigFile());
  ASSERT_TRUE(session.readHeader(big).ok());
  StepResult result;
  {
    AllocationLimit limit(kLimit);
    result = session.inputData(big, 1, 10.0f);
  }
  EXPECT_EQ(result.failure, Failure::loadFailed);
  EXPECT_EQ(result.loadError, LoadError::noMemory);
  const SampleSet& set = session.sampleSet();
  EXPECT_EQ(realParts(set.samples), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(set.N, 4);
  EXPECT_EQ(set.dataPoints, 3);
  EXPECT_EQ(set.zerosPadded, 1);
  EXPECT_EQ(session.loaded().header.titleText, "small");

  // Without the limit the same file loads: the failure came from the memory alone.
  ASSERT_TRUE(session.inputData(big, 1, 10.0f).ok());
  EXPECT_EQ(session.sampleSet().N, kBigLines);
}

TEST(AllocationFailure, TheBatchRunReportsBothMessagesAndFails) {
  test::TempDir dir;
  Session session(RunFields{dir.write("big.dat", bigFile()), dir.file("out.txt"), 1, 10.0f, 5});
  RecordingSink sink;
  int status;
  {
    AllocationLimit limit(kLimit);
    status = runBatch(session, sink);
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(sink.messages, (std::vector<std::string>{std::string(messages::kCouldNotAllocate),
                                                     messages::couldNotOpen(session.fields().inputPath)}));
  EXPECT_FALSE(test::readFile(session.fields().outputPath).exists);
}

using ui::test::MainDialogTest;
namespace control = ui::test::control;

TEST_F(MainDialogTest, AnAllocationFailureKeepsTheSpectrumAndTheButtons) {
  inputData(dir.write("small.dat", std::string(ui::test::kTwoColumns)), "2", "8");
  click(control::computeButton);
  ASSERT_EQ(state(), State::spectrumReady);
  const std::vector<Complex> spectrum = session.sampleSet().samples;
  dialog.type(control::outputPathField, dir.file("before.txt"));
  click(control::outputDataButton);

  const std::string big = dir.write("big.dat", bigFile());
  {
    AllocationLimit limit(kLimit);
    inputData(big, "1", "8");
  }
  EXPECT_EQ(messages(), (std::vector<std::string>{std::string(messages::kCouldNotAllocate),
                                                  messages::couldNotOpenFileOrColumn(big)}));
  EXPECT_EQ(state(), State::spectrumReady);
  EXPECT_EQ(realParts(session.sampleSet().samples), realParts(spectrum));
  EXPECT_EQ(session.sampleSet().N, 4);
  EXPECT_EQ(session.sampleSet().dataPoints, 4);

  // Output Data still writes the spectrum of the first file, header and all.
  dialog.type(control::outputPathField, dir.file("after.txt"));
  click(control::outputDataButton);
  const auto before = test::readFile(dir.file("before.txt"));
  ASSERT_TRUE(before.exists);
  EXPECT_EQ(test::readFile(dir.file("after.txt")).bytes, before.bytes);
}

}  // namespace
}  // namespace tavelo
