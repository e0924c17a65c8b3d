// The built program under faults of its surroundings: a disk that fills up while the
// spectrum is written, files the user may not read or write, inputs that are no files.
// Each run ends with its message, exit status 1 and no file created or changed; none
// may hang. (A missing output folder, a directory as target or input and /dev/full are
// rows of batch_run_test.cc.)

#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A run that hangs is ended by SIGALRM and then reports no exit status (-1).
constexpr unsigned kDeadlineSeconds = 20;

std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Enough data lines for a spectrum file of about 180 kB.
std::string manyLines() {
  std::string content = "C: t v\n";
  for (int i = 0; i < 4096; ++i) content += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
  return content;
}

TEST(Faults, ADiskThatFillsUpLeavesTheEarlierFileAndNoPartialOne) {
  TempDir dir;
  const std::string in = dir.write("in.dat", manyLines());
  const std::string out = dir.write("out.txt", "earlier spectrum\r\n");
  // A file size limit makes every write beyond 64 kB fail as a full disk does (EFBIG).
  const auto run = runProgram(taveloBinary(), {in, out, "2", "100", "x"}, [] {
    alarm(kDeadlineSeconds);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{65536, 65536};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write " + out + ".\n");
  EXPECT_EQ(readFile(out).bytes, "earlier spectrum\r\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.dat", "out.txt"}));
}

TEST(Faults, ADiskThatFillsUpCreatesNoNewFile) {
  TempDir dir;
  const std::string in = dir.write("in.dat", manyLines());
  const auto run = runProgram(taveloBinary(), {in, dir.file("new.txt"), "2", "100", "x"}, [] {
    alarm(kDeadlineSeconds);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{65536, 65536};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write " + dir.file("new.txt") + ".\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.dat"}));
}

TEST(Faults, AFullDeviceBehindALinkLeavesNothingBehind) {
  // The link is followed to /dev/full, which is written directly: no temporary file may
  // be left beside the link when the write fails.
  TempDir dir;
  const std::string in = dir.write("in.dat", "1\n2\n");
  const std::string out = dir.file("out.txt");
  ASSERT_EQ(symlink("/dev/full", out.c_str()), 0);
  const auto run = runProgram(taveloBinary(), {in, out, "1", "10", "x"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write " + out + ".\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.dat", "out.txt"}));
}

// Permissions refuse nothing to the superuser, so as root the program runs as the user
// and group nobody; as anyone else the test's own user is already bound by them. The
// child reports 126 when it cannot take the unprivileged ids.
constexpr uid_t kNobody = 65534;
bool asUnprivilegedUser() {
  alarm(kDeadlineSeconds);
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// A folder the unprivileged user may enter and create files in, holding an input file.
struct SharedFolder {
  SharedFolder() {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    in = dir.write("in.dat", "1\n2\n3\n");
    std::filesystem::permissions(in, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  }
  TempDir dir;
  std::string in;
};

TEST(Faults, ATargetThatMayNotBeWrittenIsRefusedAndKept) {
  SharedFolder folder;
  const std::string out = folder.dir.write("out.txt", "earlier spectrum\r\n");
  std::filesystem::permissions(out, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
  // The folder itself is writable: only the target's own permission refuses the write.
  const auto run = runProgram(taveloBinary(), {folder.in, out, "1", "10", "x"}, asUnprivilegedUser);
  if (run.exitStatus == 126) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not open " + out + ".\n");
  EXPECT_EQ(readFile(out).bytes, "earlier spectrum\r\n");
  EXPECT_EQ(filesIn(folder.dir), (std::vector<std::string>{"in.dat", "out.txt"}));
}

TEST(Faults, AnInputThatMayNotBeReadIsRefused) {
  SharedFolder folder;
  std::filesystem::permissions(folder.in, std::filesystem::perms::none);
  const std::string out = folder.dir.file("out.txt");
  const auto run = runProgram(taveloBinary(), {folder.in, out, "1", "10", "x"}, asUnprivilegedUser);
  if (run.exitStatus == 126) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not open " + folder.in + ".\n");
  EXPECT_EQ(filesIn(folder.dir), (std::vector<std::string>{"in.dat"}));
}

TEST(Faults, AnUnprivilegedRunWritesWhereItMay) {
  // The counterpart of the two refusals: the same user and folder, writable files.
  SharedFolder folder;
  const std::string out = folder.dir.file("out.txt");
  const auto run = runProgram(taveloBinary(), {folder.in, out, "1", "10", "x"}, asUnprivilegedUser);
  if (run.exitStatus == 126) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(readFile(out).exists);
}

// Devices that never end are refused without reading them (pipes, FIFOs, terminals and
// the null device are read: stream_input_test.cc).
TEST(Faults, DevicesThatNeverEndAreRefusedWithoutWaiting) {
  TempDir dir;
  for (const std::string& in : {std::string("/dev/zero"), std::string("/dev/urandom")}) {
    const std::string out = dir.file("out.txt");
    const auto run = runProgram(taveloBinary(), {in, out, "1", "10", "x"}, [] {
      alarm(kDeadlineSeconds);
      return true;
    });
    EXPECT_EQ(run.exitStatus, 1) << in;
    EXPECT_EQ(run.standardError, "tavelo: Could not open " + in + ".\n");
    EXPECT_FALSE(readFile(out).exists);
  }
}

}  // namespace
}  // namespace tavelo
