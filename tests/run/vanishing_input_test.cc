// An input file that changes between the header scan and the load, which each open the
// file themselves: removed, or replaced by a folder or a device that never ends. The load must fail
// like a file that cannot be opened (no message of its own, the caller reports it) and
// leave the session's previous set exactly as it was; it must never wait.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/session.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct VanishCase {
  const char* name;
  std::function<void(const std::string&)> change;
};

class VanishingInput : public testing::TestWithParam<VanishCase> {};

TEST_P(VanishingInput, TheLoadFailsAndKeepsThePreviousSet) {
  test::TempDir dir;
  Session session;
  const std::string first = dir.write("first.dat", "1\n2\n");
  ASSERT_TRUE(session.readHeader(first).ok() && session.inputData(first, 1, 10.0f).ok());

  const std::string second = dir.write("second.dat", "T: second\n7\n8\n9\n");
  ASSERT_TRUE(session.readHeader(second).ok());
  EXPECT_EQ(session.header().titleText, "second");
  GetParam().change(second);
  const StepResult result = session.inputData(second, 1, 10.0f);
  EXPECT_EQ(result.failure, Failure::loadFailed);
  EXPECT_EQ(result.loadError, LoadError::notOpened);
  const SampleSet& set = session.sampleSet();
  ASSERT_EQ(set.samples.size(), 2u);
  EXPECT_EQ(set.samples[0].real(), 1.0f);
  EXPECT_EQ(set.samples[1].real(), 2.0f);
  EXPECT_EQ(set.N, 2);
  EXPECT_EQ(set.dataPoints, 2);
  EXPECT_EQ(set.zerosPadded, 0);
  EXPECT_EQ(session.loaded().header.titleText, "");
  EXPECT_EQ(session.state(), SessionState::dataLoaded);
}

INSTANTIATE_TEST_SUITE_P(Changes, VanishingInput,
                         testing::Values(VanishCase{"Removed",
                                                    [](const std::string& path) { std::filesystem::remove(path); }},
                                         VanishCase{"ReplacedByAFolder",
                                                    [](const std::string& path) {
                                                      std::filesystem::remove(path);
                                                      std::filesystem::create_directory(path);
                                                    }},
                                         VanishCase{"ReplacedByALinkToADevice",
                                                    [](const std::string& path) {
                                                      std::filesystem::remove(path);
                                                      std::filesystem::create_symlink("/dev/zero", path);
                                                    }}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
