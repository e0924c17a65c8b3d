// Many files in one run through the built program: every result equals the single run of
// its file, and a broken file is named once, costs the run exit status 1 and no file,
// and does not stop the others.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// A small file of its own per index: the lengths and values differ from file to file.
std::string smallFile(int index) {
  std::string text = "T: run " + std::to_string(index) + "\nC: time value\n";
  const int lines = 16 + index % 37;
  for (int n = 0; n < lines; ++n) {
    text += std::to_string(n) + " " + std::to_string((n * 31 + index * 17) % 101 - 50) + "." +
            std::to_string(index % 10) + "\n";
  }
  return text;
}

struct ManyFiles {
  std::vector<std::string> inputs;
  std::string broken;
};

ManyFiles writeFiles(const TempDir& dir, int count, int brokenIndex) {
  std::filesystem::create_directory(dir.path() / "in");
  ManyFiles files;
  for (int i = 0; i < count; ++i) {
    std::string text = smallFile(i);
    if (i == brokenIndex) text += "99 NA\n";
    files.inputs.push_back(dir.write("in/run" + std::to_string(i) + ".dat", text));
  }
  if (brokenIndex >= 0) files.broken = files.inputs[static_cast<std::size_t>(brokenIndex)];
  return files;
}

TEST(ManyFiles, HundredsOfFilesOneBroken) {
  constexpr int kCount = 200;
  constexpr int kBroken = 117;
  TempDir dir;
  const ManyFiles files = writeFiles(dir, kCount, kBroken);
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);

  std::vector<std::string> arguments = {"--window=hann", "--output-dir=" + out, "-c", "2", "-f", "100"};
  arguments.insert(arguments.end(), files.inputs.begin(), files.inputs.end());
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput, "");
  const int brokenLine = 2 + 16 + kBroken % 37 + 1;
  EXPECT_EQ(run.standardError, "tavelo: " + files.broken + ": line " + std::to_string(brokenLine) +
                                   ": column 2 is \"NA\", not a number\n");
  EXPECT_FALSE(readFile(out + "/run" + std::to_string(kBroken) + ".csv").exists);

  for (int i = 0; i < kCount; ++i) {
    if (i == kBroken) continue;
    const std::string single = dir.file("single.csv");
    const auto one = runProgram(
        taveloBinary(), {"--window=hann", files.inputs[static_cast<std::size_t>(i)], single, "-c", "2", "-f", "100"});
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;
    const auto many = readFile(out + "/run" + std::to_string(i) + ".csv");
    ASSERT_TRUE(many.exists) << i;
    ASSERT_TRUE(many.bytes == readFile(single).bytes) << i;
  }
  // Nothing but the other files' results.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), kCount - 1);
}

// The legacy layout and --accurate into a folder: the five-field run's and the accurate
// run's files, byte for byte.
TEST(ManyFiles, LegacyAndAccurateLayouts) {
  constexpr int kCount = 24;
  TempDir dir;
  const ManyFiles files = writeFiles(dir, kCount, -1);
  for (const bool accurate : {false, true}) {
    const std::string out = dir.file(accurate ? "accurate" : "legacy");
    std::filesystem::create_directory(out);
    std::vector<std::string> arguments = {"--output-dir=" + out, "-c", "2", "-f", "100"};
    if (accurate) arguments.push_back("--accurate");
    arguments.insert(arguments.end(), files.inputs.begin(), files.inputs.end());
    const auto run = runProgram(taveloBinary(), arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    for (int i = 0; i < kCount; ++i) {
      const std::string single = dir.file("single.txt");
      const std::string& input = files.inputs[static_cast<std::size_t>(i)];
      const auto one = accurate ? runProgram(taveloBinary(), {"--accurate", input, single, "2", "100"})
                                : runProgram(taveloBinary(), {input, single, "2", "100", "x"});
      ASSERT_EQ(one.exitStatus, 0) << one.standardError;
      const auto many = readFile(out + "/run" + std::to_string(i) + ".txt");
      ASSERT_TRUE(many.exists) << i;
      EXPECT_TRUE(many.bytes == readFile(single).bytes) << (accurate ? "accurate " : "legacy ") << i;
    }
  }
}

}  // namespace
}  // namespace tavelo
