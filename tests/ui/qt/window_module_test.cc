// The built program and the window's module: a batch run maps no toolkit library, the
// window and the PNG pictures come through the module in the build tree, and a module
// that cannot be opened is said in one line.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run/messages.h"
#include "tests/support/named_case.h"
#include "tests/support/loader_report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "ui/window_module.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

using test::tenLines;

// The run with the loader reporting; the toolkit paints offscreen when `display` is
// set, and finds no display when not.
test::LoaderReport runReporting(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& folder, bool display = true) {
  return test::runReporting(program, arguments, folder, [display] {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    return !display || setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  });
}

bool mentionsToolkit(const std::string& text) { return !test::firstNamed(text, {"libQt6", "libicu"}).empty(); }

// The batch runs of every kind, and --version: the loader maps no library of the
// toolkit, and not the module, while it does report the C library (so the report is
// there to be read).
struct BatchRun {
  const char* name;
  std::vector<std::string> arguments;  // "IN" stands for the input, "OUT/" for the folder
};

class BatchRunLibraries : public testing::TestWithParam<BatchRun> {};

TEST_P(BatchRunLibraries, MapNoToolkitLibraryNorTheModule) {
  TempDir dir;
  const std::string in = dir.write("ten.dat", tenLines());
  const std::vector<std::string> arguments = test::filledArguments(GetParam().arguments, in, dir.path().string());
  const test::LoaderReport report = runReporting(taveloBinary(), arguments, dir.file("loader"));
  ASSERT_EQ(report.run.exitStatus, 0) << report.run.standardError;
  EXPECT_NE(report.libraries.find("libc.so"), std::string::npos) << "no report of the loader";
  EXPECT_FALSE(mentionsToolkit(report.libraries)) << report.libraries;
  EXPECT_EQ(report.libraries.find("tavelo-window"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchRunLibraries,
    testing::Values(BatchRun{"Version", {"--version"}}, BatchRun{"Legacy", {"IN", "OUT/out.txt", "2", "1000", "x"}},
                    BatchRun{"AnalysisWithSvgPicture",
                             {"IN", "OUT/out.csv", "-c", "2", "-f", "1000", "--plot=OUT/a.svg"}},
                    BatchRun{"ManyFiles", {"--output-dir=OUT/many", "-c", "2", "-f", "1000", "--plot=svg", "IN"}}),
    test::RowName());

// The program's list of the libraries it needs at its start, as ldd prints it.
TEST(WindowModule, ProgramNeedsNoToolkitLibraryToStart) {
  TempDir dir;
  const auto listed =
      runProgram(taveloBinary(), {"--version"}, [] { return setenv("LD_TRACE_LOADED_OBJECTS", "1", 1) == 0; });
  ASSERT_EQ(listed.exitStatus, 0);
  EXPECT_NE(listed.standardOutput.find("libc.so"), std::string::npos) << listed.standardOutput;
  EXPECT_FALSE(mentionsToolkit(listed.standardOutput)) << listed.standardOutput;
}

// A small batch run fits in an address space of 60000 KiB, far less than the toolkit's
// libraries take: the program maps none of them, and starts only the workers it uses,
// each with a small stack. Its files are those of a run without the limit.
TEST(WindowModule, SmallBatchRunsFitInASmallAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime reserves more address space than the limit";
#endif
  TempDir dir;
  const std::string in = dir.write("ten.dat", tenLines());
  // The legacy run, and an analysis run with an SVG picture; OUT is the output's path.
  const std::vector<std::vector<std::string>> runs = {{in, "OUT.txt", "2", "1000", "x"},
                                                      {in, "OUT.csv", "-c", "2", "-f", "1000", "--plot=OUT.svg"}};
  for (const auto& run : runs) {
    const auto withOutput = [&](const std::string& out) {
      std::vector<std::string> arguments;
      for (std::string argument : run) {
        if (const std::size_t at = argument.find("OUT"); at != std::string::npos) argument.replace(at, 3, out);
        arguments.push_back(argument);
      }
      return arguments;
    };
    const auto free = runProgram(taveloBinary(), withOutput(dir.file("free")));
    ASSERT_EQ(free.exitStatus, 0) << free.standardError;
    const auto limited = runProgram(taveloBinary(), withOutput(dir.file("limited")), [] {
      const rlimit space{rlim_t{60000} << 10, rlim_t{60000} << 10};
      return setrlimit(RLIMIT_AS, &space) == 0;
    });
    ASSERT_EQ(limited.exitStatus, 0) << limited.standardError;
    EXPECT_EQ(limited.standardError, "");
    const std::string extension = run[1].substr(3);
    EXPECT_EQ(readFile(dir.file("limited" + extension)).bytes, readFile(dir.file("free" + extension)).bytes);
    EXPECT_FALSE(readFile(dir.file("limited" + extension)).bytes.empty());
  }
}

// A window run without a display says so without opening the module or the toolkit.
TEST(WindowModule, WindowRunWithoutADisplayOpensNoToolkitLibrary) {
  TempDir dir;
  const test::LoaderReport report = runReporting(taveloBinary(), {}, dir.file("loader"), false);
  EXPECT_EQ(report.run.exitStatus, 1);
  EXPECT_EQ(report.run.standardError, "tavelo: " + std::string(messages::kNoDisplay) + "\n");
  EXPECT_NE(report.libraries.find("libc.so"), std::string::npos) << "no report of the loader";
  EXPECT_FALSE(mentionsToolkit(report.libraries)) << report.libraries;
  EXPECT_EQ(report.libraries.find("tavelo-window"), std::string::npos);
}

// The width and height of a PNG file, from its header chunk.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes) {
  const auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return bytes.size() < 24 ? std::pair<std::uint32_t, std::uint32_t>{0, 0} : std::pair{word(16), word(20)};
}

// A PNG picture opens the module, and through it the toolkit, and is painted at its size.
TEST(WindowModule, PaintsPngPicturesThroughTheModule) {
  TempDir dir;
  const std::string in = dir.write("ten.dat", tenLines());
  const std::string picture = dir.file("a.png");
  const test::LoaderReport report = runReporting(
      taveloBinary(), {in, dir.file("out.csv"), "-c", "2", "-f", "1000", "--plot=" + picture, "--plot-size=320x200"},
      dir.file("loader"));
  ASSERT_EQ(report.run.exitStatus, 0) << report.run.standardError;
  EXPECT_EQ(report.run.standardError, "");
  const fs::path module = (fs::path(taveloBinary()).parent_path() / kWindowModuleFromProgram).lexically_normal();
  EXPECT_NE(report.libraries.find(module.string()), std::string::npos) << report.libraries;
  EXPECT_NE(report.libraries.find("libQt6Gui"), std::string::npos);
  const auto bytes = readFile(picture).bytes;
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(pngSize(bytes), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
}

bool mapsContain(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

// A window run opens the module and the toolkit and waits for its user: the process is
// still running, its window up, with nothing said, until it is ended from outside.
TEST(WindowModule, WindowRunStartsThroughTheModule) {
  TempDir dir;
  const std::string errors = dir.file("errors.txt");
  const std::string program = taveloBinary();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int none = open("/dev/null", O_RDWR);
    if (err < 0 || none < 0 || dup2(none, 0) < 0 || dup2(none, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool windowUp = false;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!windowUp && !ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = waitpid(pid, &status, WNOHANG) == pid;
    windowUp = !ended && mapsContain(pid, "tavelo-window.so") && mapsContain(pid, "libQt6Widgets");
  }
  // Some time more in which a failed start would have ended the run.
  if (windowUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(windowUp) << "the module and the toolkit were not mapped";
  EXPECT_FALSE(ended) << "the window run ended by itself, status " << status << ": " << readFile(errors).bytes;
  EXPECT_EQ(readFile(errors).bytes, "");
}

// The program copied to a folder with no module beside it, or with a file there that is
// no module: a window run and a PNG picture each say why in one line and fail before any
// file is written, while a batch run, and its SVG picture, need no module.
struct ModuleCase {
  const char* name;
  const char* content;  // of the module's file; nullptr: no file
  const char* copied;   // or the file copied there
  const char* reason;   // in the system's words, after the module's path
};

class ModuleThatCannotBeOpened : public testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleThatCannotBeOpened, IsSaidInOneLine) {
  TempDir dir;
  fs::create_directories(dir.path() / "bin");
  const std::string program = dir.file("bin/tavelo");
  fs::copy_file(taveloBinary(), program);
  const fs::path modulePath = (dir.path() / "bin" / kWindowModuleFromProgram).lexically_normal();
  const std::string module = modulePath.string();
  if (GetParam().content != nullptr || GetParam().copied != nullptr) fs::create_directories(modulePath.parent_path());
  if (GetParam().content != nullptr) std::ofstream(module) << GetParam().content;
  if (GetParam().copied != nullptr) fs::copy_file(GetParam().copied, modulePath);
  const std::string in = dir.write("ten.dat", tenLines());

  const auto window = runProgram(program, {}, [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; });
  EXPECT_EQ(window.exitStatus, 1);
  EXPECT_EQ(window.standardError, "tavelo: " + messages::noWindowModule(module + ": " + GetParam().reason) + "\n");

  const std::string picture = dir.file("a.png");
  const std::string out = dir.file("out.csv");
  const auto png = runProgram(program, {in, out, "-c", "2", "-f", "1000", "--plot=" + picture});
  EXPECT_EQ(png.exitStatus, 1);
  EXPECT_EQ(png.standardError, "tavelo: " + messages::noPngModule(picture, module + ": " + GetParam().reason) + "\n");
  EXPECT_FALSE(readFile(out).exists);
  EXPECT_FALSE(readFile(picture).exists);

  const auto batch = runProgram(program, {in, dir.file("out.txt"), "2", "1000", "x"});
  EXPECT_EQ(batch.exitStatus, 0) << batch.standardError;
  const auto svg = runProgram(program, {in, out, "-c", "2", "-f", "1000", "--plot=" + dir.file("a.svg")});
  EXPECT_EQ(svg.exitStatus, 0) << svg.standardError;
  EXPECT_TRUE(readFile(dir.file("a.svg")).exists);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleThatCannotBeOpened,
                         testing::Values(ModuleCase{"Missing", nullptr, nullptr,
                                                    "cannot open shared object file: No such file or directory"},
                                         ModuleCase{"NotASharedObject", "not a module\n", nullptr, "file too short"},
                                         ModuleCase{"OfAnotherBuild", nullptr, TAVELO_OTHER_BUILD_MODULE,
                                                    "a window module of another build"}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
