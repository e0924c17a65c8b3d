/*
 * Checks that readWholeFile and readWholeStream hand back a source's bytes unchanged, and that a
 * source which cannot be opened or exceeds the byte limit is reported by its status. Regular files
 * are read on the test thread alone. A FIFO or pipe is fed by a second thread while the test
 * thread reads, and that thread is joined before the results are checked.
 */
#include "input/whole_file.h"

#include <csignal>
#include <cstdio>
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

using Status = WholeFile::Status;

// Every byte value, CR LF, Ctrl-Z and NUL included: nothing is translated or cut here.
const std::string kBytes = test::garbage(300000, 11) + std::string("\r\n\x1a\0tail", 9);

TEST(ReadWholeFile, RegularFileByteForByte) {
  test::TempDir dir;
  const WholeFile file = readWholeFile(dir.write("data.dat", kBytes));
  EXPECT_EQ(file.status, Status::kRead);
  EXPECT_EQ(file.bytes, kBytes);
}

TEST(ReadWholeFile, EmptyFileAndDevNull) {
  test::TempDir dir;
  for (const std::string& path : {dir.write("empty.dat", ""), std::string("/dev/null")}) {
    const WholeFile file = readWholeFile(path);
    EXPECT_EQ(file.status, Status::kRead) << path;
    EXPECT_TRUE(file.bytes.empty()) << path;
  }
}

TEST(ReadWholeFile, WhatCannotBeOpened) {
  test::TempDir dir;
  // The last path is a real file's name followed by a NUL and "y". Cut at the NUL, as a C string
  // is, it would name the existing x.dat and open, so the whole name has to count.
  for (const std::string& path : {dir.file("missing.dat"), dir.path().string(), std::string(""),
                                  dir.write("x.dat", "1\n") + std::string(1, '\0') + "y"}) {
    const WholeFile file = readWholeFile(path);
    EXPECT_EQ(file.status, Status::kNotOpened) << path;
    EXPECT_TRUE(file.bytes.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.dat")));
}

TEST(ReadWholeFile, Fifo) {
  test::TempDir dir;
  const std::string path = dir.file("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread.
  std::thread writer([&] {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(kBytes.data(), 1, kBytes.size(), out);
    std::fclose(out);
  });
  const WholeFile file = readWholeFile(path);
  writer.join();
  EXPECT_EQ(file.status, Status::kRead);
  EXPECT_EQ(file.bytes, kBytes);
}

// A pipe's read end, by its /dev/fd name (as process substitution hands it over) and as
// an open stream (as standard input is).
TEST(ReadWholeFile, PipeByNameAndAsStream) {
  for (const bool byName : {true, false}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < kBytes.size()) {
        // write may accept only part of the data, so the next call starts at done. The close after
        // the loop gives the reader its end of file.
        const ssize_t wrote = ::write(ends[1], kBytes.data() + done, kBytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
      ::close(ends[1]);
    });
    WholeFile file;
    if (byName) {
      file = readWholeFile("/dev/fd/" + std::to_string(ends[0]));
      ::close(ends[0]);
    } else {
      // The stream takes over the descriptor, so fclose closes it and this branch has no close of
      // its own.
      std::FILE* stream = ::fdopen(ends[0], "rb");
      file = readWholeStream(stream);
      std::fclose(stream);
    }
    writer.join();
    EXPECT_EQ(file.status, Status::kRead) << byName;
    EXPECT_EQ(file.bytes, kBytes) << byName;
  }
}

TEST(ReadWholeFile, LimitIsAllocationFailure) {
  test::TempDir dir;
  const std::string path = dir.write("data.dat", kBytes);
  // The limit is inclusive: exactly that many bytes are read, one byte more is kNoMemory. Zero is
  // a real limit too, which only an empty file meets.
  EXPECT_EQ(readWholeFile(path, kBytes.size()).bytes, kBytes);
  const WholeFile over = readWholeFile(path, kBytes.size() - 1);
  EXPECT_EQ(over.status, Status::kNoMemory);
  EXPECT_TRUE(over.bytes.empty());
  EXPECT_EQ(readWholeFile(dir.write("one.dat", "1"), 0).status, Status::kNoMemory);
  EXPECT_EQ(readWholeFile(dir.write("none.dat", ""), 0).status, Status::kRead);
}

TEST(ReadWholeFile, LimitOnAPipe) {
  std::signal(SIGPIPE, SIG_IGN);  // the writer meets a closed pipe once the reader gives up
  for (const std::size_t limit : {kBytes.size() - 1, kBytes.size()}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < kBytes.size()) {
        const ssize_t wrote = ::write(ends[1], kBytes.data() + done, kBytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
      ::close(ends[1]);
    });
    std::FILE* stream = ::fdopen(ends[0], "rb");
    const WholeFile file = readWholeStream(stream, limit);
    // The read end is closed before the join: a writer blocked on a full pipe then gets an error
    // from write and leaves its loop, where joining first could wait forever.
    std::fclose(stream);
    writer.join();
    EXPECT_EQ(file.status, limit < kBytes.size() ? Status::kNoMemory : Status::kRead) << limit;
  }
}

}  // namespace
}  // namespace tavelo
