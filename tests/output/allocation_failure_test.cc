// Memory that runs out while the spectrum file is written. This executable replaces the
// global operator new with one that refuses, while a limit is armed, every block larger
// than the limit, so the writer meets a real allocation failure where it formats a block
// of lines or gathers the whole output. The write must fail and leave the earlier file
// exactly as it was, with nothing beside it.

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/file_calls_posix.h"
#include "output/output_file.h"
#include "output/spectrum_writer.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::AllocationLimit;

using test::readFile;
using test::TempDir;

const std::string kEarlier = "earlier spectrum\r\n";

std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A spectrum of N = 2^17 values: 65537 lines in blocks of 16384 lines, each block about
// 1.4 MB of text.
std::vector<Complex> spectrum() {
  std::vector<Complex> values(std::size_t{1} << 17);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = Complex(float(i % 13), -float(i % 5));
  return values;
}

SpectrumDescription description() {
  SpectrumDescription described;
  described.column = 1;
  described.frequency = 100.0f;
  return described;
}

TEST(WriterAllocation, WritesTheWholeSpectrumWhenMemoryIsThere) {
  TempDir dir;
  const std::string out = dir.write("out.txt", kEarlier);
  ASSERT_EQ(writeSpectrum(out, description(), spectrum()), OutputFile::Status::ok);
  const std::string bytes = readFile(out).bytes;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 4 + (1 << 16) + 1);
}

TEST(WriterAllocation, ABlockThatCannotBeFormattedFailsTheWriteAndKeepsTheEarlierFile) {
  TempDir dir;
  const std::string out = dir.write("out.txt", kEarlier);
  const std::vector<Complex> values = spectrum();
  OutputFile::Status result;
  {
    AllocationLimit limit(1 << 20);
    result = writeSpectrum(out, description(), values);
  }
  EXPECT_EQ(result, OutputFile::Status::writeFailed);
  EXPECT_EQ(readFile(out).bytes, kEarlier);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"out.txt"});
}

TEST(WriterAllocation, AnOutputThatCannotBeGatheredForADirectWriteKeepsTheEarlierFile) {
  TempDir dir;
  const std::string out = dir.write("out.txt", kEarlier);
  // The folder takes no new file, so the whole output is gathered before the target is
  // touched; here it does not fit.
  file_calls::calls().openAt = [](int folder, const char* name, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) return errno = EACCES, -1;
    return file_calls::systemCalls().openAt(folder, name, flags, mode);
  };
  OutputFile file;
  const OutputFile::Status opened = file.open(out);
  OutputFile::Status written = OutputFile::Status::ok;
  {
    AllocationLimit limit(1 << 20);
    const std::string piece(64 << 10, 'x');
    for (int i = 0; i < 64 && written == OutputFile::Status::ok; ++i) written = file.write(piece);
  }
  const OutputFile::Status committed = file.commit();
  file_calls::calls() = file_calls::systemCalls();
  EXPECT_EQ(opened, OutputFile::Status::ok);
  EXPECT_EQ(written, OutputFile::Status::writeFailed);
  EXPECT_EQ(committed, OutputFile::Status::writeFailed);
  EXPECT_EQ(readFile(out).bytes, kEarlier);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace tavelo
