// An input file that changes between the header scan and the load, which each open the
// file themselves: removed, or replaced by something that is no file. The load must fail
// like a file that cannot be opened (no message of its own, the caller reports it) and
// leave the previous set exactly as it was; it must never wait.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/message_sink.h"
#include "input/header_scan.h"
#include "input/sample_loader.h"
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
  RunSettings settings;
  settings.column = 1;
  settings.inputPath = dir.write("first.dat", "1\n2\n");
  RecordingSink sink;
  ASSERT_TRUE(scanHeader(settings) && loadSamples(settings, sink));

  settings.inputPath = dir.write("second.dat", "T: second\n7\n8\n9\n");
  ASSERT_TRUE(scanHeader(settings));
  EXPECT_EQ(settings.titleText, "second");
  GetParam().change(settings.inputPath);
  EXPECT_FALSE(loadSamples(settings, sink));
  EXPECT_TRUE(sink.messages.empty());
  ASSERT_EQ(settings.samples.size(), 2u);
  EXPECT_EQ(settings.samples[0].real(), 1.0f);
  EXPECT_EQ(settings.samples[1].real(), 2.0f);
  EXPECT_EQ(settings.N, 2);
  EXPECT_EQ(settings.dataPoints, 2);
  EXPECT_EQ(settings.zerosPadded, 0);
  EXPECT_EQ(settings.loaded.titleText, "");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VanishingInput,
    testing::Values(
        VanishCase{"Removed", [](const std::string& path) { std::filesystem::remove(path); }},
        VanishCase{"ReplacedByAFolder",
                   [](const std::string& path) {
                     std::filesystem::remove(path);
                     std::filesystem::create_directory(path);
                   }},
        VanishCase{"ReplacedByAPipeWithoutWriter",
                   [](const std::string& path) {
                     std::filesystem::remove(path);
                     ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                   }},
        VanishCase{"ReplacedByALinkToADevice",
                   [](const std::string& path) {
                     std::filesystem::remove(path);
                     std::filesystem::create_symlink("/dev/zero", path);
                   }}),
    test::RowName());

}  // namespace
}  // namespace tavelo
