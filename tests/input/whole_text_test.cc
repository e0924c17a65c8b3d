/*
 * Checks that readWholeText delivers the bytes of files, FIFOs, pipes and standard input
 * unchanged, and which problem kind it reports when it cannot. The tests go through readWhole,
 * which pairs the text with that kind. For the standard input tests, PipeWriter or an open file
 * supplies a descriptor and StandardInputFrom puts it in place of descriptor 0 for one scope. The
 * order in which these two helpers are destroyed matters.
 */
#include "input/text_source.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/garbage.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using Status = TextProblem::Kind;

// Every byte value, CR LF, Ctrl-Z and NUL included, after a first line that shows the
// bytes to be text: nothing is translated or cut here.
const std::string kBytes = "T: every byte value\n" + test::garbage(300000, 11) + std::string("\r\n\x1a\0tail", 9);

// The whole text of `path` ("-" standard input) and what stopped its reading.
struct WholeText {
  Status status = Status::none;
  std::string bytes;
};
WholeText readWhole(const std::string& path, std::size_t maxBytes = kNoByteLimit) {
  WholeText whole;
  // The text arrives through the reference argument and the problem through the return value; of
  // the problem just its kind is kept.
  whole.status = readWholeText(path, whole.bytes, maxBytes).kind;
  return whole;
}
WholeText readWholeStandardInput(std::size_t maxBytes = kNoByteLimit) { return readWhole("-", maxBytes); }

TEST(ReadWholeText, RegularFileByteForByte) {
  test::TempDir dir;
  const WholeText file = readWhole(dir.write("data.dat", kBytes));
  EXPECT_EQ(file.status, Status::none);
  EXPECT_EQ(file.bytes, kBytes);
}

TEST(ReadWholeText, EmptyFileAndDevNull) {
  test::TempDir dir;
  for (const std::string& path : {dir.write("empty.dat", ""), std::string("/dev/null")}) {
    const WholeText file = readWhole(path);
    EXPECT_EQ(file.status, Status::none) << path;
    EXPECT_TRUE(file.bytes.empty()) << path;
  }
}

TEST(ReadWholeText, WhatCannotBeOpened) {
  test::TempDir dir;
  // A path cut at its NUL would name the existing x.dat and open, so this entry shows that the
  // whole name counts.
  for (const std::string& path : {dir.file("missing.dat"), dir.path().string(), std::string(""),
                                  dir.write("x.dat", "1\n") + std::string(1, '\0') + "y"}) {
    const WholeText file = readWhole(path);
    EXPECT_EQ(file.status, Status::notOpened) << path;
    EXPECT_TRUE(file.bytes.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.dat")));
}

TEST(ReadWholeText, Fifo) {
  test::TempDir dir;
  const std::string path = dir.file("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // The FIFO's open for writing waits for a reader, so it cannot be done on the thread that reads.
  std::thread writer([&] {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(kBytes.data(), 1, kBytes.size(), out);
    std::fclose(out);
  });
  const WholeText file = readWhole(path);
  writer.join();
  EXPECT_EQ(file.status, Status::none);
  EXPECT_EQ(file.bytes, kBytes);
}

// Writes kBytes into a pipe on a thread of its own; the read end is the caller's.
class PipeWriter {
 public:
  PipeWriter() {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that gives up closes the pipe early
    if (::pipe(ends_) != 0) throw std::runtime_error("pipe failed");
    // The thread works on this object's members, so the object must stay where it is; the
    // std::thread member already rules out copying. The thread owns the write end and closes it
    // when done, which is the reader's end of file.
    writer_ = std::thread([this] {
      std::size_t done = 0;
      while (done < kBytes.size()) {
        const ssize_t wrote = ::write(ends_[1], kBytes.data() + done, kBytes.size() - done);
        // With SIGPIPE ignored, writing to a pipe without a reader returns -1 instead of ending
        // the process, and the loop stops here.
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
      ::close(ends_[1]);
    });
  }
  // Closing the read end first releases a writer still blocked on a full pipe; joining first could
  // wait forever.
  ~PipeWriter() {
    ::close(ends_[0]);
    writer_.join();
  }
  // Only lent: the destructor closes this descriptor, so callers must not.
  int readEnd() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
  std::thread writer_;
};

// Standard input replaced by `fd` while it lives.
class StandardInputFrom {
 public:
  // Descriptor 0 is duplicated before dup2 replaces it, so the destructor can put it back. dup2
  // makes a copy, so fd stays open and remains the caller's to close.
  explicit StandardInputFrom(int fd) : saved_(::dup(0)) { ::dup2(fd, 0); }
  ~StandardInputFrom() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }

 private:
  int saved_;
};

// A pipe's read end by its /dev/fd name, as process substitution hands it over.
TEST(ReadWholeText, PipeByName) {
  PipeWriter pipe;
  const WholeText file = readWhole("/dev/fd/" + std::to_string(pipe.readEnd()));
  EXPECT_EQ(file.status, Status::none);
  EXPECT_EQ(file.bytes, kBytes);
}

TEST(ReadWholeTextOfStandardInput, APipeAndAFile) {
  {
    PipeWriter pipe;
    const StandardInputFrom input(pipe.readEnd());
    const WholeText file = readWholeStandardInput();
    EXPECT_EQ(file.status, Status::none);
    EXPECT_EQ(file.bytes, kBytes);
  }
  test::TempDir dir;
  const int fd = ::open(dir.write("data.dat", kBytes).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    const StandardInputFrom input(fd);
    EXPECT_EQ(readWholeStandardInput().bytes, kBytes);
  }
  ::close(fd);
}

// The refusal is not for being a device as such, since /dev/null is read as empty above; /dev/zero
// would deliver bytes without end.
TEST(ReadWholeText, DeviceThatNeverEndsIsRefused) { EXPECT_EQ(readWhole("/dev/zero").status, Status::notOpened); }

TEST(ReadWholeText, LimitIsAllocationFailure) {
  test::TempDir dir;
  const std::string path = dir.write("data.dat", kBytes);
  EXPECT_EQ(readWhole(path, kBytes.size()).bytes, kBytes);
  const WholeText over = readWhole(path, kBytes.size() - 1);
  EXPECT_EQ(over.status, Status::noMemory);
  EXPECT_TRUE(over.bytes.empty());
  // A limit of 0 is a real limit and does not mean unlimited: one byte exceeds it, an empty file
  // does not.
  EXPECT_EQ(readWhole(dir.write("one.dat", "1"), 0).status, Status::noMemory);
  EXPECT_EQ(readWhole(dir.write("none.dat", ""), 0).status, Status::none);
}

TEST(ReadWholeText, LimitOnAPipe) {
  for (const std::size_t limit : {kBytes.size() - 1, kBytes.size()}) {
    PipeWriter pipe;
    // Declared after pipe and so destroyed before it. Descriptor 0 is a second copy of the read
    // end; were it still open when PipeWriter closes its own, a writer blocked on the full pipe
    // would get no error and the join would hang.
    const StandardInputFrom input(pipe.readEnd());
    EXPECT_EQ(readWholeStandardInput(limit).status, limit < kBytes.size() ? Status::noMemory : Status::none) << limit;
  }
}

}  // namespace
}  // namespace tavelo
