// The parallel loader against the serial one, which takes one line after the other with
// LineReader: both must leave the same record and show the same messages for any file,
// however its blocks and parts fall.

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/sample_loader.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

struct Result {
  LoadError error;
  std::vector<std::uint64_t> samples;  // bit patterns
  int N, dataPoints, zerosPadded;
};

Result run(bool parallel, const std::string& path, int column, const LoadLimits& limits) {
  const LoadResult loaded = parallel ? loadSamples(path, column, limits) : loadSamplesSerial(path, column, limits);
  Result r;
  r.error = loaded.error;
  for (const Complex& c : loaded.set.samples) r.samples.push_back(std::bit_cast<std::uint64_t>(c));
  r.N = loaded.set.N;
  r.dataPoints = loaded.set.dataPoints;
  r.zerosPadded = loaded.set.zerosPadded;
  return r;
}

// Compares both loaders on `content` for several columns, block sizes and limits; the
// small blocks put every seam of the content on a block boundary somewhere.
void expectSameLoad(const std::string& content, const std::string& what) {
  test::TempDir dir;
  const std::string path = dir.write("data.dat", content);
  struct Load {
    int column;
    LoadLimits limits;
    Result serial;
  };
  std::vector<Load> loads;
  for (const int column : {1, 2, 3}) {
    for (const std::size_t block : {1u, 2u, 3u, 5u, 17u, 1498u, 1499u, 1500u, 1501u, 3000u, 65536u, 8u << 20}) {
      for (const std::size_t maxSamples : {std::size_t{1} << 30, std::size_t{3}}) {
        LoadLimits limits;
        limits.readBlock = block;
        limits.maxSamples = maxSamples;
        loads.push_back({column, limits, run(false, path, column, limits)});
      }
    }
  }
  // The pool is set up once for each count, then every load runs in it.
  for (const int threads : test::kThreadCounts) {
    const test::WorkerCount count(threads);
    for (const Load& load : loads) {
      const Result parallel = run(true, path, load.column, load.limits);
      const Result& serial = load.serial;
      const std::string where = what + ", column " + std::to_string(load.column) + ", block " +
                                std::to_string(load.limits.readBlock) + ", limit " +
                                std::to_string(load.limits.maxSamples) + ", " + test::threadsName(threads);
      ASSERT_EQ(parallel.error, serial.error) << where;
      ASSERT_EQ(parallel.samples, serial.samples) << where;
      ASSERT_EQ(parallel.N, serial.N) << where;
      ASSERT_EQ(parallel.dataPoints, serial.dataPoints) << where;
      ASSERT_EQ(parallel.zerosPadded, serial.zerosPadded) << where;
    }
  }
}

struct Case {
  const char* name;
  std::string content;
};

class ParallelLoader : public testing::TestWithParam<Case> {};

TEST_P(ParallelLoader, LoadsExactlyAsTheSerialLoader) { expectSameLoad(GetParam().content, GetParam().name); }

const std::string k1498(1498, '7');
const std::string k1499(1499, '8');

INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelLoader,
    testing::Values(
        Case{"Empty", ""}, Case{"HeaderOnly", "T: title\nC: a b c\nU: s m v\n"},
        Case{"LineFeeds", "1 2 3\n4 5 6\n7 8 9\n"}, Case{"CarriageReturnLineFeeds", "1 2 3\r\n4 5 6\r\n7 8 9\r\n"},
        Case{"LoneCarriageReturns", "1 2 3\r4 5 6\r7 8 9\n\r\n1\r2 3\n"},
        Case{"DoubledCarriageReturns", "1 2 3\r\r\n4 5 6\r\r\n"}, Case{"LastLineWithoutLineFeed", "1 2 3\n4 5 6"},
        Case{"CarriageReturnAtTheEnd", "1 2 3\n4 5 6\r"},
        Case{"CtrlZInTheMiddle",
             "1 2 3\n4 5\x1a"
             "6\n7 8 9\n"},
        Case{"CtrlZAtALineStart",
             "1 2 3\n\x1a"
             "4 5 6\n"},
        Case{"CtrlZBetweenCarriageReturnAndLineFeed", "1 2 3\r\x1a\n4 5 6\n"},
        Case{"NulInsideLines", "1 2\0 3\n\0 4 5 6\n7 8 9\n"s}, Case{"NulBeforeTheColon", "5\0:00 1\n2 3 4\n"s},
        Case{"HeaderLinesAmongData", "1 2 3\n5:00 9 9\nS: x\n4 5 6\n"},
        Case{"BlankAndSeparatorLines", "\n  \n\t,\n1,2,3\n\n , \n4\t5\t6\n"},
        Case{"ShortLineLate", "1 2 3\n4 5 6\n7 8\n1 2 3\n"},
        Case{"NoNumbersFirst", "a b c\nx y z\n1.5 2.5 3.5\nq r s\n"}, Case{"NoNumbersOnly", "a b c\nx y z\n"},
        Case{"NumbersOfEveryForm", "1e3 -2. .5\n+1e 0x10 1e39\n-1e-50 inf 1.5abc\n\v2 \f3 \r4\n"},
        Case{"LongDigitStrings", "0.123456789012345678901 16777217 16777216\n1234567890123456789 9.87654321e-3 -0.0\n"},
        Case{"PieceOf1498PlusCarriageReturn", k1498 + "\r\n1 2 3\n"}, Case{"PieceOf1499", k1499 + "\n1 2 3\n"},
        Case{"PieceOf1499ThenCarriageReturn", k1499 + "\r\n1 2 3\n"},
        Case{"PieceEndingInCarriageReturn", k1498 + "\r" + "5 6 7\n1 2 3\n"},
        Case{"TwoPiecesAndARest", k1499 + k1499 + "12 13 14\n1 2 3\n"},
        Case{"ExactTwoPieces", k1499 + k1499 + "\n1 2 3\n"},
        Case{"LongLastLineWithoutLineFeed", "1 2 3\n" + k1499 + k1499 + "1 2"},
        Case{"LongLastLineEndingInCarriageReturn", "1 2 3\n" + k1498 + "\r"},
        // Whether the carriage return ends the line or is a field of its own decides the
        // field count.
        Case{"CarriageReturnAfterASeparatorEndsAPiece", std::string(1496, ' ') + "5 \r\n1 2 3\n"},
        Case{"PieceWithSeparators", std::string(1497, ' ') + "4 5" + "6 7 8\n1 2 3\n"},
        // Short lines, most of them taken in one look, beside every kind that is not:
        // a second field, a NUL, a colon, an exponent, too many digits, a lone or doubled
        // carriage return, separators alone, a word.
        Case{"ShortLinesOfEveryKind",
             [] {
               std::string s;
               for (int i = 0; i < 40; ++i) {
                 s += "-0.073127\n0.5\r\n 1.25\t\n+2\n1.5 2\n3\0 4\n5:0\n1e5\n12345678901234567890\n"s;
                 s += "0.5\r\r\n7\r8\n\t, \r\n16777217\n.5\n9.\n-\nabc\n1.5abc\n2 3 4\r\n,6,7\n"s;
               }
               return s;
             }()},
        // Above 2^24 the digits are no exact float: 16777217 / 10 would round twice.
        Case{"ShortDecimalsAbove2To24",
             [] {
               std::string s;
               for (int i = 0; i < 8; ++i) s += "1677721.7\n-1677721.7\n3 1677721.7\n16777.217\n";
               return s;
             }()},
        // One part holding more samples than the limit of 3 and then a short line: the
        // limit is met first. The long header line keeps every data line in one part.
        Case{"LimitBeforeALaterShortLine",
             [] {
               std::string s = "T: ";
               s.append(1200, 'h');
               return s + "\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n7 8\n";
             }()},
        Case{"ManyFieldsOnAPiece",
             [] {
               std::string s;
               for (int i = 0; i < 749; ++i) s += "1,";
               return s + "\n2 3 4\n";
             }()}),
    test::RowName());

// Random files from fragments that matter to the line rules, cut into blocks of random
// sizes: every fragment lands on a seam sooner or later. The 60 files come from one
// generator; case g checks the files g, g + 6, g + 12, ..., so the cases run side by side.
constexpr int kRandomGroups = 6;
class ParallelLoaderRandom : public testing::TestWithParam<int> {};

TEST_P(ParallelLoaderRandom, LoadsRandomFilesExactlyAsTheSerialLoader) {
  constexpr int kFiles = 60;
  const std::vector<std::string> fragments = {"1.5",  "-2",     "3e2",  " ",       "\t",   ",",   "\n",  "\r\n",
                                              "\r",   "\r\r\n", "abc",  "T: t\n",  "5:00", "\0"s, "x",   "0.1",
                                              "1e39", "-0.0",   "\n\n", "7 8 9\n", k1498,  k1499, "\x1a"};
  std::mt19937 generator(31);
  for (int file = 0; file < kFiles; ++file) {
    std::string content;
    const int pieces = std::uniform_int_distribution<int>(0, 120)(generator);
    for (int i = 0; i < pieces; ++i) {
      std::size_t pick = std::uniform_int_distribution<std::size_t>(0, fragments.size() - 1)(generator);
      // Ctrl-Z and the long pieces are rare, so most files run to their end.
      if (pick >= fragments.size() - 3 && generator() % 4 != 0) pick = 0;
      content += fragments[pick];
    }
    if (file % kRandomGroups == GetParam()) expectSameLoad(content, "random file " + std::to_string(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ParallelLoaderRandom, testing::Range(0, kRandomGroups));

TEST(ParallelLoader, LoadsAMillionLinesAsTheSerialLoader) {
  // Many parts per block on every thread, and blocks that end inside lines.
  std::string content = "T: many\n";
  std::mt19937 generator(3);
  std::uniform_real_distribution<float> uniform(-5.0f, 5.0f);
  for (int i = 0; i < 1'000'000; ++i) {
    content += std::to_string(uniform(generator));
    content += (i % 7 == 0) ? "\r\n" : "\n";
  }
  test::TempDir dir;
  const std::string path = dir.write("big.dat", content);
  for (const std::size_t block : {std::size_t{100'003}, std::size_t{8} << 20}) {
    LoadLimits limits;
    limits.readBlock = block;
    const Result serial = run(false, path, 1, limits);
    ASSERT_EQ(serial.error, LoadError::none);
    for (const int threads : test::kThreadCounts) {
      const test::WorkerCount count(threads);
      const Result parallel = run(true, path, 1, limits);
      EXPECT_EQ(parallel.error, serial.error);
      EXPECT_EQ(parallel.dataPoints, 1'000'000);
      EXPECT_EQ(parallel.samples, serial.samples) << "block " << block << ", " << test::threadsName(threads);
    }
  }
}

}  // namespace
}  // namespace tavelo
