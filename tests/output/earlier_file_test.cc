// The file an output replaces: held open until the rename, then released in place or by
// a short-lived child process, without a byte of it changed and without a descriptor left.

#include "output/earlier_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "output/output_file.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::readFile;
using test::TempDir;

int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string largeOutput() {
  std::string text;
  for (int i = 0; text.size() < (3u << 20); ++i) text += "spectrum line " + std::to_string(i) + "\r\n";
  return text;
}

struct AsideCase {
  const char* name;
  bool aside;
};

class EarlierFile : public testing::TestWithParam<AsideCase> {
 protected:
  void TearDown() override { freeEarlierFilesAside(false); }
};

TEST_P(EarlierFile, IsReplacedUnchangedAndNoDescriptorStays) {
  freeEarlierFilesAside(GetParam().aside);
  TempDir dir;
  const std::string earlier = "earlier spectrum\r\n";
  const std::string target = dir.write("out.txt", earlier);
  // A second name of the earlier file shows whether anything wrote to or cut it.
  const std::string second = dir.file("second.txt");
  ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
  const int before = openDescriptors();

  const std::string bytes = largeOutput();
  OutputFile file;
  ASSERT_EQ(file.open(target), OutputFile::Status::ok);
  ASSERT_EQ(file.write(bytes), OutputFile::Status::ok);
  ASSERT_EQ(file.commit(), OutputFile::Status::ok);

  EXPECT_EQ(readFile(target).bytes, bytes);
  EXPECT_EQ(readFile(second).bytes, earlier);
  struct stat info {};
  ASSERT_EQ(::stat(second.c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);  // the target's name is the new file's now
  EXPECT_EQ(openDescriptors(), before);

  // Aside, one child closes the earlier file and ends well; in place there is none.
  int status = 0;
  const pid_t child = ::waitpid(-1, &status, 0);
  if (GetParam().aside) {
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else {
    EXPECT_EQ(child, -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

TEST_P(EarlierFile, StaysWhenTheRunFailsAndNoDescriptorStays) {
  freeEarlierFilesAside(GetParam().aside);
  TempDir dir;
  const std::string earlier = "earlier spectrum\r\n";
  const std::string target = dir.write("out.txt", earlier);
  const int before = openDescriptors();
  {
    OutputFile file;
    ASSERT_EQ(file.open(target), OutputFile::Status::ok);
    ASSERT_EQ(file.write(largeOutput()), OutputFile::Status::ok);
    // Dropped without a commit, as a failed run drops it.
  }
  EXPECT_EQ(readFile(target).bytes, earlier);
  EXPECT_EQ(openDescriptors(), before);
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // nothing to free, so no child
}

INSTANTIATE_TEST_SUITE_P(Release, EarlierFile, testing::Values(AsideCase{"InPlace", false}, AsideCase{"Aside", true}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
