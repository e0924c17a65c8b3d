// The built program under limits that keep its worker threads from starting: a process
// count for the user (as the unprivileged user nobody when run as root, since the count
// does not bind the superuser) and an address space too small for every thread's stack.
// The pool then works with the threads it got, down to the calling thread alone: the run
// ends with the spectrum of a run on one thread, or with the message of a failed
// allocation, and never by a signal.

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

constexpr unsigned kDeadlineSeconds = 120;
constexpr uid_t kNobody = 65534;

// 2^20 data lines, so the load, the transform and the write are each spread over threads.
std::string millionLines() {
  std::string content = "T: limits\nC: v\nU: V\n";
  content.reserve(std::size_t{8} << 20);
  for (long long i = 0; i < (1 << 20); ++i) content += std::to_string((i * 7919) % 2001 - 1000) + "\n";
  return content;
}

// The input and the folder the output goes to, open to the unprivileged user, and the
// spectrum a run on the calling thread alone writes; made once per test program.
struct Fixture {
  Fixture() {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    in = dir.write("in.dat", millionLines());
    std::filesystem::permissions(in, std::filesystem::perms::owner_all | std::filesystem::perms::others_read);
    const std::string out = dir.file("one-thread.txt");
    const auto run = runProgram(taveloBinary(), {in, out, "1", "1000", "x"}, [] {
      alarm(kDeadlineSeconds);
      return setenv("TAVELO_THREADS", "1", 1) == 0;
    });
    if (run.exitStatus == 0) expected = readFile(out).bytes;
  }
  TempDir dir;
  std::string in;
  std::string expected;  // empty when the run failed
};

const Fixture& fixture() {
  static const Fixture made;
  return made;
}

struct Limit {
  const char* name;
  int resource;  // RLIMIT_NPROC or RLIMIT_AS
  rlim_t value;
  bool enoughMemory;  // only the threads are limited: the run must succeed
};

class ThreadsThatCannotStart : public testing::TestWithParam<Limit> {};

TEST_P(ThreadsThatCannotStart, LeaveTheWorkToTheThreadsThatDid) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's runtime reserves terabytes of address space and threads of its own:
  // under these limits the program cannot start at all, whatever its pool does.
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  const Limit& limit = GetParam();
  const Fixture& f = fixture();
  ASSERT_FALSE(f.expected.empty()) << "the run without limits failed";
  const std::string out = f.dir.file(std::string(limit.name) + ".txt");
  const auto run = runProgram(taveloBinary(), {f.in, out, "1", "1000", "x"}, [&] {
    alarm(kDeadlineSeconds);
    unsetenv("TAVELO_THREADS");  // every hardware thread is asked for
    if (limit.resource == RLIMIT_NPROC && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      return false;
    }
    const rlimit value{limit.value, limit.value};
    return setrlimit(limit.resource, &value) == 0;
  });
  if (run.exitStatus == 126) GTEST_SKIP() << "cannot set the limit here";
  ASSERT_NE(run.exitStatus, -1) << "ended by a signal: " << run.standardError;
  if (limit.enoughMemory || run.exitStatus == 0) {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, "");
    const auto written = readFile(out);
    EXPECT_TRUE(written.bytes == f.expected) << "the spectrum differs from the run on one thread";
    return;
  }
  // Too little memory for the samples, or for the text of the spectrum (which the writer
  // reports as a failed write): either way one message, status 1 and no file.
  EXPECT_EQ(run.exitStatus, 1);
  const std::string noMemory = "tavelo: Could not allocate memory.\ntavelo: Could not open " + f.in + ".\n";
  const std::string noWrite = "tavelo: Could not write " + out + ".\n";
  EXPECT_TRUE(run.standardError == noMemory || run.standardError == noWrite) << run.standardError;
  EXPECT_FALSE(readFile(out).exists);
}

constexpr rlim_t kMiB = rlim_t{1} << 20;

// The process count includes the program itself: 1 leaves no thread to start. The
// address space must hold the program and its libraries (about 80 MiB with the window's);
// each thread's stack takes 8 MiB more.
INSTANTIATE_TEST_SUITE_P(Limits, ThreadsThatCannotStart,
                         testing::Values(Limit{"NoThreadAtAll", RLIMIT_NPROC, 1, true},
                                         Limit{"TwoThreads", RLIMIT_NPROC, 2, true},
                                         Limit{"ThreeThreads", RLIMIT_NPROC, 3, true},
                                         Limit{"AddressSpace96MiB", RLIMIT_AS, 96 * kMiB, false},
                                         Limit{"AddressSpace128MiB", RLIMIT_AS, 128 * kMiB, false},
                                         Limit{"AddressSpace160MiB", RLIMIT_AS, 160 * kMiB, false},
                                         Limit{"AddressSpace192MiB", RLIMIT_AS, 192 * kMiB, false},
                                         Limit{"AddressSpace224MiB", RLIMIT_AS, 224 * kMiB, false},
                                         Limit{"AddressSpace256MiB", RLIMIT_AS, 256 * kMiB, false},
                                         Limit{"AddressSpace320MiB", RLIMIT_AS, 320 * kMiB, false},
                                         Limit{"AddressSpace448MiB", RLIMIT_AS, 448 * kMiB, false}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
