// Instrument exports end to end: the preamble above the names row is skipped and counted
// in the analysis file, the frequency it states is the one the time column gives, and the
// samples are those of a plain file of the same data.

#include <cstdio>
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

std::string fixture(const std::string& name) {
  return std::string(TAVELO_SOURCE_DIR) + "/tests/input/data/analysis/" + name;
}

std::string keyOf(const std::string& text, const std::string& key) {
  const std::string start = "# " + key + ": ";
  const std::size_t at = text.find(start);
  if (at == std::string::npos) return "(none)";
  const std::size_t end = text.find('\n', at);
  return text.substr(at + start.size(), end - at - start.size());
}

std::string rowsOf(const std::string& text) {
  const std::size_t at = text.find("\nfrequency [Hz]");
  const std::size_t end = at == std::string::npos ? at : text.find('\n', at + 1);
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Runs tavelo on `input` with `arguments` and an output in `dir`; the analysis file, or
// "" with the failure recorded.
std::string analysisOf(TempDir& dir, const std::string& input, std::vector<std::string> arguments) {
  const std::string output = dir.file("out.csv");
  std::remove(output.c_str());
  arguments.insert(arguments.end(), {"--format=csv", "--detrend=none", input, output});
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  return readFile(output).bytes;
}

struct Export {
  const char* fixture;
  std::vector<std::string> reading;  // the reading options the file needs
  const char* column;                // by name
  const char* columnNumber;
  const char* preamble;
  const char* frequency;
  std::vector<double> samples;
};

const std::vector<Export> kExports = {
    {"scope_preamble.csv", {}, "CH2", "3", "7 lines", "10000", {1.5, 1.4, 1.3, 1.2, 1.1, 1.0, 0.9, 0.8}},
    {"logger_preamble.csv",
     {"--decimal-comma"},
     "Pressure",
     "3",
     "6 lines",
     "10000",
     {101.3, 101.2, 101.1, 101.0, 100.9, 100.8}},
    {"daq_preamble.txt", {}, "Voltage", "2", "5 lines", "2000", {0.5, 0.6, 0.7, 0.6, 0.5}},
};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(InstrumentExport, FromPreambleEqualsFromColumnAndReadsTheRightSamples) {
  for (const Export& e : kExports) {
    SCOPED_TRACE(e.fixture);
    TempDir dir;
    const std::string byPreamble =
        analysisOf(dir, fixture(e.fixture), with(e.reading, {"-c", e.column, "-f", "from-preamble"}));
    EXPECT_EQ(keyOf(byPreamble, "preamble"), e.preamble);
    EXPECT_EQ(keyOf(byPreamble, "preamble sampling frequency [Hz]"), e.frequency);
    EXPECT_EQ(keyOf(byPreamble, "sampling frequency [Hz]"), e.frequency);
    EXPECT_EQ(keyOf(byPreamble, "column"), e.columnNumber);
    EXPECT_EQ(analysisOf(dir, fixture(e.fixture), with(e.reading, {"-c", e.columnNumber, "-f", "from-column:Time"})),
              byPreamble);
    EXPECT_EQ(analysisOf(dir, fixture(e.fixture), with(e.reading, {"-c", e.column, "-f", "from-column:1"})),
              byPreamble);

    std::string plain;
    char buffer[64];
    for (const double value : e.samples) {
      std::snprintf(buffer, sizeof buffer, "%.17g\n", value);
      plain += buffer;
    }
    const std::string plainFile = dir.write("plain.dat", plain);
    EXPECT_EQ(rowsOf(analysisOf(dir, plainFile, {"-c", "1", "-f", e.frequency})), rowsOf(byPreamble));
    EXPECT_EQ(keyOf(analysisOf(dir, plainFile, {"-c", "1", "-f", e.frequency}), "preamble"), "(none)");
  }
}

// Welch's estimate with a given frequency streams the file; from the preamble it reads the
// whole file first: the same analysis file.
TEST(InstrumentExport, StreamedWelchCountsThePreambleToo) {
  for (const Export& e : kExports) {
    SCOPED_TRACE(e.fixture);
    TempDir dir;
    const std::vector<std::string> welch = with(e.reading, {"--segment=4", "-c", e.column});
    const std::string streamed = analysisOf(dir, fixture(e.fixture), with(welch, {"-f", e.frequency}));
    EXPECT_EQ(keyOf(streamed, "preamble"), e.preamble);
    EXPECT_EQ(analysisOf(dir, fixture(e.fixture), with(welch, {"-f", "from-preamble"})), streamed);
  }
}

TEST(InstrumentExport, SkipGivesThePreamblesLength) {
  TempDir dir;
  const std::string found = analysisOf(dir, fixture("scope_preamble.csv"), {"-c", "3", "-f", "from-preamble"});
  EXPECT_EQ(analysisOf(dir, fixture("scope_preamble.csv"), {"-c", "3", "-f", "from-preamble", "--skip=7"}), found);

  // Too few lines skipped: the preamble's last line is taken for the names row.
  const auto run = runProgram(taveloBinary(), {"--format=csv", fixture("scope_preamble.csv"), dir.file("x.csv"), "-c",
                                               "2", "-f", "10000", "--skip=6"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: line 7: the names row has 2 names, but the first data line has 3 fields\n");
  EXPECT_FALSE(readFile(dir.file("x.csv")).exists);
}

TEST(InstrumentExport, FromPreambleWithoutOneIsRefused) {
  TempDir dir;
  const auto run = runProgram(taveloBinary(), {"--format=csv", fixture("regular_time.csv"), dir.file("x.csv"), "-c",
                                               "2", "-f", "from-preamble"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "tavelo: -f from-preamble: no line above the names row gives the sampling interval or rate (Sample "
            "Interval, Sampling Rate, XInc, dt or fs); give the frequency in hertz\n");
  EXPECT_FALSE(readFile(dir.file("x.csv")).exists);
}

}  // namespace
}  // namespace tavelo
