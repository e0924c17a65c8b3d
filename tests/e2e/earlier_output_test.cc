// The earlier output survives: the built program writing over an existing spectrum file
// while something goes wrong around it (no room for a temporary file, a kill, a limit,
// a second run). Whatever happens, the target holds either its earlier bytes or one
// complete new result, and no temporary file is left in its folder.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

constexpr uid_t kNobody = 65534;
// A run that hangs is ended by SIGALRM.
constexpr unsigned kDeadlineSeconds = 60;
const std::string kEarlier = "earlier spectrum\r\n";

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A data file of `lines` samples of column 2.
std::string dataLines(int lines) {
  std::string text = "T: survival\nC: t v\n";
  text.reserve(static_cast<std::size_t>(lines) * 12);
  for (int i = 0; i < lines; ++i) text += std::to_string(i % 1000) + " " + std::to_string(i % 7 - 3) + "\n";
  return text;
}

// How a run ended: its exit status, or the signal that ended it.
struct Ending {
  int exitStatus = -1;
  int signal = 0;
};

Ending endingOf(int status) {
  if (WIFEXITED(status)) return {WEXITSTATUS(status), 0};
  return {-1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// Starts tavelo without waiting; its output streams go nowhere.
pid_t startTavelo(const std::vector<std::string>& arguments, const std::function<bool()>& inChild) {
  const std::string program = taveloBinary();
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int nothing = ::open("/dev/null", O_RDWR);
  ::dup2(nothing, STDOUT_FILENO);
  ::dup2(nothing, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (!inChild()) ::_exit(126);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

Ending waitFor(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return endingOf(status);
}

// The descriptor through which `child` writes into `folder` has moved past its first
// bytes: the run is in the middle of writing its output.
bool writingInto(pid_t child, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fds, error)) {
    std::error_code ignored;
    const std::string to = fs::read_symlink(entry.path(), ignored).string();
    if (to.rfind(folder + "/", 0) != 0 || to.find("in.dat") != std::string::npos) continue;
    // The descriptor may close at any moment: read its position without exceptions.
    const std::string fdinfo = "/proc/" + std::to_string(child) + "/fdinfo/" + entry.path().filename().string();
    const int fd = ::open(fdinfo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[256] = {};
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length > 4 && std::strncmp(text, "pos:", 4) == 0 && std::atoll(text + 4) > (1 << 20)) return true;
  }
  return false;
}

// Waits (at most the deadline) until the run writes its output; false if it ended first.
bool waitUntilWriting(pid_t child, const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (writingInto(child, folder)) return true;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Runs as the user nobody when the test runs as root (permissions refuse the superuser
// nothing); as anyone else the test's own user is already bound by them.
bool unprivileged() {
  alarm(kDeadlineSeconds);
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}
bool plain() {
  alarm(kDeadlineSeconds);
  return true;
}

// The test's folder: the input, and the folder `out` with the target holding its
// earlier bytes. A row may change `out` (mount over it, lock it) before the run.
struct Scene {
  Scene(int lines) {
    ::chmod(dir.path().c_str(), 0755);
    in = dir.write("in.dat", dataLines(lines));
    ::chmod(in.c_str(), 0644);
    out = (dir.path() / "out").string();
    fs::create_directory(out);
    target = out + "/spectrum.txt";
  }
  ~Scene() {
    if (mounted) ::umount(out.c_str());
  }
  void writeEarlier() const { writeFile(target, kEarlier); }
  TempDir dir;
  std::string in;
  std::string out;
  std::string target;
  bool mounted = false;
};

// What the undisturbed run writes for `lines` lines, from a run of its own.
std::string completeResult(int lines, const std::string& frequency = "100") {
  TempDir dir;
  const std::string in = dir.write("in.dat", dataLines(lines));
  const std::string out = dir.file("spectrum.txt");
  const auto run = runProgram(taveloBinary(), {in, out, "2", frequency, "x"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return readFile(out).bytes;
}

struct SurvivalCase {
  const char* name;
  int lines;
  // Prepares the scene and runs tavelo on it; false skips the row (the system does not
  // allow the setting here).
  std::function<bool(Scene&, std::vector<Ending>&, std::string& skip)> run;
  // The run is allowed to fail.
  bool mayFail;
  // A second run writes the spectrum sampled at 200 Hz: its complete result counts too.
  bool secondRun = false;
};

class EarlierOutput : public testing::TestWithParam<SurvivalCase> {};

TEST_P(EarlierOutput, SurvivesOrIsReplacedByOneCompleteResult) {
  const SurvivalCase& c = GetParam();
  Scene scene(c.lines);
  scene.writeEarlier();
  std::vector<Ending> endings;
  std::string skip;
  if (!c.run(scene, endings, skip)) GTEST_SKIP() << skip;
  const auto now = readFile(scene.target);
  ASSERT_TRUE(now.exists);
  const bool earlier = now.bytes == kEarlier;
  const bool complete = !earlier && (now.bytes == completeResult(c.lines) ||
                                     (c.secondRun && now.bytes == completeResult(c.lines, "200")));
  EXPECT_TRUE(earlier || complete) << "the target holds " << now.bytes.size() << " bytes of neither";
  if (!c.mayFail) {
    EXPECT_TRUE(complete) << "the run should have written its result";
  }
  EXPECT_EQ(filesIn(scene.out), std::vector<std::string>{"spectrum.txt"});
  for (const Ending& ending : endings) EXPECT_NE(ending.signal, SIGXFSZ) << "ended silently by the file-size limit";
}

// The plain run of the scene, waited for; its ending is recorded.
bool runOnce(Scene& scene, std::vector<Ending>& endings, const std::function<bool()>& inChild) {
  endings.push_back(waitFor(startTavelo({scene.in, scene.target, "2", "100", "x"}, inChild)));
  return true;
}

// A folder that takes no new file, with a target the user may write.
bool lockFolder(Scene& scene) {
  if (::geteuid() == 0) {
    ::chown(scene.target.c_str(), kNobody, kNobody);
    ::chmod(scene.out.c_str(), 0755);
  } else {
    ::chmod(scene.out.c_str(), 0555);
  }
  return true;
}

// A target reached through a link whose folder path is just short of the longest path,
// so that a temporary name beside it no longer fits in a path.
bool deepTarget(Scene& scene, std::string& deep) {
  // The folder's path gets exactly 4085 characters: the target's path still fits in
  // PATH_MAX, a hidden temporary name of 15 characters beside it no longer does.
  constexpr std::size_t kFolderLength = 4085;
  fs::path folder = scene.dir.path() / "deep";
  const std::size_t rest = kFolderLength - folder.string().size();
  const std::size_t parts = (rest + 200) / 201;  // each a slash and at most 200 characters
  for (std::size_t i = 0; i < parts; ++i) folder /= std::string(rest / parts + (i < rest % parts ? 1 : 0) - 1, 'd');
  EXPECT_EQ(folder.string().size(), kFolderLength);
  fs::create_directories(folder);
  deep = (folder / "s.txt").string();
  writeFile(deep, kEarlier);
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, EarlierOutput,
    testing::Values(
        SurvivalCase{"FolderForbidsNewFiles", 4096,
                     [](Scene& s, std::vector<Ending>& e, std::string&) {
                       lockFolder(s);
                       runOnce(s, e, unprivileged);
                       return e.back().exitStatus != 126;
                     },
                     false},
        SurvivalCase{"AnotherUsersFileInASharedStickyFolder", 4096,
                     [](Scene& s, std::vector<Ending>& e, std::string&) {
                       // Everyone may write the file, but only its owner may replace it.
                       ::chmod(s.out.c_str(), 01777);
                       ::chmod(s.target.c_str(), 0666);
                       runOnce(s, e, unprivileged);
                       return e.back().exitStatus != 126;
                     },
                     false},
        SurvivalCase{"NoFreeInode", 4096,
                     [](Scene& s, std::vector<Ending>& e, std::string& skip) {
                       // A file system of two inodes, its root and the target, and too small for the output.
                       if (::mount("tavelo-test", s.out.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2,mode=0755") != 0) {
                         skip = "cannot mount a small file system here";
                         return false;
                       }
                       s.mounted = true;
                       s.writeEarlier();
                       const auto run = runProgram(taveloBinary(), {s.in, s.target, "2", "100", "x"}, plain);
                       e.push_back({run.exitStatus, 0});
                       EXPECT_EQ(run.exitStatus, 1);
                       EXPECT_EQ(run.standardError, "tavelo: Could not write " + s.target + ".\n");
                       return true;
                     },
                     true},
        SurvivalCase{"NoFreeInodeForTheAccurateFile", 4096,
                     [](Scene& s, std::vector<Ending>& e, std::string& skip) {
                       if (::mount("tavelo-test", s.out.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2,mode=0755") != 0) {
                         skip = "cannot mount a small file system here";
                         return false;
                       }
                       s.mounted = true;
                       s.writeEarlier();
                       const auto run = runProgram(taveloBinary(), {"--accurate", s.in, s.target, "2", "100"}, plain);
                       e.push_back({run.exitStatus, 0});
                       EXPECT_EQ(run.exitStatus, 1);
                       EXPECT_EQ(run.standardError, "tavelo: Could not write " + s.target + ".\n");
                       return true;
                     },
                     true},
        SurvivalCase{"FileSizeLimitWithItsDefaultSignal", 4096,
                     [](Scene& s, std::vector<Ending>& e, std::string&) {
                       runOnce(s, e, [] {
                         alarm(kDeadlineSeconds);
                         signal(SIGXFSZ, SIG_DFL);
                         const rlimit limit{65536, 65536};
                         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
                       });
                       EXPECT_EQ(e.back().exitStatus, 1);
                       return true;
                     },
                     true},
        SurvivalCase{"KilledInTheMiddleOfALargeWrite", 1 << 22,
                     [](Scene& s, std::vector<Ending>& e, std::string& skip) {
                       // Only an unnamed temporary file survives no kill -9.
                       const int probe = ::open(s.out.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
                       if (probe < 0) {
                         skip = "the file system has no unnamed temporary files";
                         return false;
                       }
                       ::close(probe);
                       const pid_t child = startTavelo({s.in, s.target, "2", "100", "x"}, plain);
                       const bool caught = waitUntilWriting(child, s.out);
                       ::kill(child, SIGKILL);
                       e.push_back(waitFor(child));
                       EXPECT_TRUE(caught) << "the run ended before it was seen writing";
                       return true;
                     },
                     true},
        SurvivalCase{"TerminatedInTheMiddleOfALargeWrite", 1 << 22,
                     [](Scene& s, std::vector<Ending>& e, std::string&) {
                       const pid_t child = startTavelo({s.in, s.target, "2", "100", "x"}, plain);
                       const bool caught = waitUntilWriting(child, s.out);
                       ::kill(child, SIGTERM);
                       e.push_back(waitFor(child));
                       EXPECT_TRUE(caught) << "the run ended before it was seen writing";
                       if (caught) {
                         EXPECT_EQ(e.back().signal, SIGTERM);
                       }
                       return true;
                     },
                     true},
        SurvivalCase{"TwoRunsAtOnce", 1 << 20,
                     [](Scene& s, std::vector<Ending>& e, std::string&) {
                       const pid_t first = startTavelo({s.in, s.target, "2", "100", "x"}, plain);
                       const pid_t second = startTavelo({s.in, s.target, "2", "200", "x"}, plain);
                       e.push_back(waitFor(first));
                       e.push_back(waitFor(second));
                       EXPECT_EQ(e[0].exitStatus, 0);
                       EXPECT_EQ(e[1].exitStatus, 0);
                       return true;
                     },
                     false, true},
        SurvivalCase{"TwoRunsAtOnceWhereTheFolderForbidsNewFiles", 1 << 20,
                     [](Scene& s, std::vector<Ending>& e, std::string&) {
                       lockFolder(s);
                       const pid_t first = startTavelo({s.in, s.target, "2", "100", "x"}, unprivileged);
                       const pid_t second = startTavelo({s.in, s.target, "2", "200", "x"}, unprivileged);
                       e.push_back(waitFor(first));
                       e.push_back(waitFor(second));
                       EXPECT_EQ(e[0].exitStatus, 0);
                       EXPECT_EQ(e[1].exitStatus, 0);
                       return e[0].exitStatus != 126;
                     },
                     false, true}),
    test::RowName());

TEST(EarlierOutput, SurvivesAFailedWriteThroughALinkIntoAFolderWithNoRoomForATemporaryName) {
  Scene scene(4096);
  std::string deep;
  deepTarget(scene, deep);
  ASSERT_EQ(::symlink(deep.c_str(), scene.target.c_str()), 0);
  // The write fails at 64 kB, so a target written directly would be left cut short.
  const auto run = runProgram(taveloBinary(), {scene.in, scene.target, "2", "100", "x"}, [] {
    alarm(kDeadlineSeconds);
    const rlimit limit{65536, 65536};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write " + scene.target + ".\n");
  const auto now = readFile(deep);
  EXPECT_TRUE(now.bytes == kEarlier) << "the target holds " << now.bytes.size() << " bytes";
  EXPECT_EQ(filesIn(fs::path(deep).parent_path()), std::vector<std::string>{"s.txt"});
  EXPECT_TRUE(fs::is_symlink(scene.target));
}

}  // namespace
}  // namespace tavelo
