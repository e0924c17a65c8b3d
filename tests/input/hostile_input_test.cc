// Inputs no one means to give: empty and degenerate files, huge lines, NUL bytes,
// Ctrl-Z, bare carriage returns, garbage, numbers far beyond single precision, absurd
// columns, and a file of 2^26 lines. The header scan and the loader must take each the
// way the file format says, bit for bit, and never fail otherwise.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/message_sink.h"
#include "run/messages.h"
#include "input/header_scan.h"
#include "base/number_syntax.h"
#include "input/sample_loader.h"
#include "tests/support/garbage.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<std::uint32_t> bits(const std::vector<float>& values) {
  std::vector<std::uint32_t> out;
  for (float v : values) out.push_back(std::bit_cast<std::uint32_t>(v));
  return out;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

struct HostileCase {
  const char* name;
  std::string content;
  int column;
  std::vector<float> values;  // every data line taken, in order
  int N;
};

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, LoadsExactlyWhatTheFileFormatSays) {
  const HostileCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.write("hostile.dat", c.content);
  ASSERT_TRUE(scanHeader(path).has_value());
  const LoadResult loaded = loadSamples(path, c.column);
  ASSERT_TRUE(loaded.ok());
  const SampleSet& set = loaded.set;
  EXPECT_EQ(set.dataPoints, static_cast<int>(c.values.size()));
  EXPECT_EQ(set.N, c.N);
  EXPECT_EQ(set.zerosPadded, c.N - static_cast<int>(c.values.size()));
  ASSERT_EQ(set.samples.size(), static_cast<std::size_t>(c.N));
  std::vector<float> real;
  std::vector<float> padding;
  for (std::size_t i = 0; i < set.samples.size(); ++i) {
    (i < c.values.size() ? real : padding).push_back(set.samples[i].real());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(set.samples[i].imag()), 0u) << i;
  }
  EXPECT_EQ(bits(real), bits(c.values));
  EXPECT_EQ(bits(padding), bits(std::vector<float>(padding.size(), 0.0f)));
}

// 5,000,000 times "1 " without a line feed: pieces of 1499 characters, each a data line
// whose first field is 1; the last 171 characters never end and are dropped.
const std::string kTenMegabyteLine = repeat("1 ", 5'000'000);
constexpr int kTenMegabytePieces = 10'000'000 / 1499;

// 10,000 digits on one line: pieces of 1499, 1499, ..., then the remaining 1006.
const std::string kTenThousandDigits = "1" + std::string(9'999, '0') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Files, HostileInput,
    testing::Values(
        HostileCase{"EmptyFile", "", 1, {}, 1}, HostileCase{"OnlySeparators", " \t,, \t\n,,,\n   \n\t\n", 1, {}, 1},
        HostileCase{"TenMegabyteLineWithoutLineFeed", kTenMegabyteLine, 1, std::vector<float>(kTenMegabytePieces, 1.0f),
                    8192},
        HostileCase{"NulBytesOnly", std::string(1'000'000, '\0'), 1, {}, 1},
        HostileCase{"NulBytesWithLineFeeds", repeat("\0\0\0\n"s, 1000), 1, {}, 1},
        HostileCase{"CtrlZFirst",
                    "\x1a"
                    "1\n2\n3\n",
                    1,
                    {},
                    1},
        HostileCase{"CarriageReturnsOnlyNeverEndALine", "1\r2\r3\r", 1, {}, 1},
        // A carriage return is a field character: the field 1\r2\r3 reads as 1.
        HostileCase{"CarriageReturnsInsideALine", "1\r2\r3\r\n4\r\r\n", 1, {1.0f, 4.0f}, 2},
        HostileCase{"TenThousandDigitsInPieces", kTenThousandDigits, 1, {kInf, 0, 0, 0, 0, 0, 0}, 8},
        HostileCase{
            "BeyondTheRangeOfSinglePrecision", "1e-50\n1e50\n-1e-50\n-1e50\n", 1, {0.0f, kInf, -0.0f, -kInf}, 4},
        HostileCase{"TenDigitExponents",
                    "1e9999999999\n1e-9999999999\n0e9999999999\n1e+0000000001\n",
                    1,
                    {kInf, 0.0f, 0.0f, 10.0f},
                    4},
        // Exponents that a 32-bit count would wrap around to small ones.
        HostileCase{"ExponentsBeyond32Bits",
                    "1e4294967296\n10e-4294967297\n1e2147483648\n1e-2147483649\n",
                    1,
                    {kInf, 0.0f, kInf, 0.0f},
                    4},
        HostileCase{"DigitsThatCancelTheExponent", "0." + std::string(1400, '0') + "1e1401\n", 1, {1.0f}, 1},
        HostileCase{"HugeColumnWithoutDataLines", "C: a b\nU: s V\n\n  \n", INT_MAX, {}, 1}),
    test::RowName());

TEST(HostileInput, AColumnOf2To31Minus1IsAColumnNumberError) {
  test::TempDir dir;
  EXPECT_EQ(loadSamples(dir.write("two.dat", "1 2\n"), INT_MAX).error, LoadError::columnError);
}

TEST(HostileInput, BinaryGarbageLoadsOrFailsAsTheFormatAllows) {
  // No exact expectation here (the fuzz targets compare such files with a restatement of
  // the format); every column of a garbage file either loads a consistent set or fails
  // with the column message, and the header scan never records more than it may.
  test::TempDir dir;
  const std::string path = dir.write("garbage.dat", test::garbage(1 << 20, 12345));
  for (int column : {1, 2, 3, 50}) {
    const std::optional<HeaderLines> header = scanHeader(path);
    ASSERT_TRUE(header.has_value());
    EXPECT_LE(header->titleText.size(), 99u);
    EXPECT_LE(header->namesText.size(), 1496u);
    const LoadResult loaded = loadSamples(path, column);
    if (loaded.ok()) {
      const SampleSet& set = loaded.set;
      EXPECT_EQ(set.N, set.dataPoints + set.zerosPadded);
      EXPECT_EQ(set.N & (set.N - 1), 0);
      EXPECT_EQ(set.samples.size(), static_cast<std::size_t>(set.N));
    } else {
      EXPECT_EQ(loaded.error, LoadError::columnError);
    }
  }
}

TEST(HostileInput, TenThousandDigitsRoundCorrectly) {
  // Halfway between 1 and the next float is 1 + 2^-24 = 1.000000059604644775390625: with
  // zeros after it the tie goes to the even 1, a single 1 far behind tips it upwards.
  const std::string half = "1.000000059604644775390625";
  const std::string tie = half + std::string(10'000 - half.size(), '0');
  const std::string above = half + std::string(10'000 - half.size() - 1, '0') + "1";
  for (const auto& [text, expected] : {std::pair{tie, 1.0f}, {above, std::nextafter(1.0f, 2.0f)}}) {
    float value = 0;
    const NumberResult result = readFloat(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.ptr, text.data() + text.size());
    EXPECT_EQ(value, expected);
  }
}

// 2^26 data lines, loaded in a child process so that its peak memory can be measured
// alone: the set of 2^26 samples takes 512 MiB, and growing it one sample at a time may
// briefly hold the previous half beside it.
TEST(HostileInput, TwoToThe26LinesInBoundedMemory) {
  constexpr int kLines = 1 << 26;
  test::TempDir dir;
  const std::string path = dir.file("big.dat");
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string block = repeat("1\n", 1 << 20);
    for (int i = 0; i < kLines / (1 << 20); ++i)
      ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), out), block.size());
    ASSERT_EQ(std::fclose(out), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const LoadResult loaded = loadSamples(path, 1);
    const SampleSet& set = loaded.set;
    const bool ok = loaded.ok() && set.N == kLines && set.dataPoints == kLines && set.zerosPadded == 0 &&
                    set.samples.size() == std::size_t{kLines} && set.samples.front().real() == 1.0f &&
                    set.samples.back().real() == 1.0f;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "N, the counts or the values are wrong";
  const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const double setMiB = 8.0 * kLines / (1 << 20);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory and quarantine of freed blocks come on top.
  constexpr double kAllowed = 2.5;
#else
  constexpr double kAllowed = 1.6;
#endif
  EXPECT_LT(peakMiB, kAllowed * setMiB) << "peak " << peakMiB << " MiB for a set of " << setMiB << " MiB";
  RecordProperty("peak_MiB", static_cast<int>(peakMiB));
}

}  // namespace
}  // namespace tavelo
