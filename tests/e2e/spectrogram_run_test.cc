// The spectrogram end to end: the built program's long-form file against scipy.signal's
// spectrogram of the same samples, the streamed file against the whole-record text, the
// thread count, standard input, many files, and the refusals.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/spectrogram_writer.h"
#include "spectrum/spectrogram.h"
#include "tests/spectrum/scipy_reference.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// A tone that moves, on a drift, with a little deterministic noise.
double sample(std::size_t n, double fs) {
  // The fractional part of this product serves as repeatable noise: it depends on n alone, so a
  // test can compute the samples again and get the doubles that went into the file. Centred and
  // scaled it stays within 0.15 of zero; at n = 0 the fraction is 0, the tone and drift are 0 too,
  // and the sample is -0.15.
  const double noise = std::sin(12.9898 * double(n)) * 43758.5453;
  const double t = double(n) / fs;
  // The phase 50 t + 20 t² gives a frequency of 50 + 40 t Hz: 50 Hz at the start, 250 Hz after the
  // 5 s of the first reference case. The drift grows by 0.001 per sample, whatever fs is.
  return 2.0 * std::sin(2.0 * M_PI * (50.0 * t + 20.0 * t * t)) + 0.001 * double(n) +
         0.3 * (noise - std::floor(noise) - 0.5);
}

std::vector<double> samples(std::size_t count, double fs) {
  std::vector<double> x(count);
  for (std::size_t n = 0; n < count; ++n) x[n] = sample(n, fs);
  return x;
}

// A data file with a header of title, names and units, the signal in column 2 written
// so that it reads back to the same doubles.
std::string dataText(const std::vector<double>& x) {
  // Three header lines stand before the data, so sample n is on line n + 4 of the file, counted
  // from 1. ReadingFailureLeavesNoFile relies on this.
  std::string text = "T: Run-up\nC: time accel\nU: s m/s^2\n";
  char line[64];
  for (std::size_t n = 0; n < x.size(); ++n) {
    // The first column holds the sample's index, not seconds. Its step is 1, so a sampling
    // frequency taken from it is 1 Hz.
    std::snprintf(line, sizeof line, "%zu\t%.17g\n", n, x[n]);
    text += line;
  }
  return text;
}

// Parallel columns: index i in all four is one row of the file.
struct Rows {
  std::vector<double> times, frequencies, values, decibels;
};

// The rows of a long-form file: four numbers a row, comment lines and the names row left out.
Rows rowsOf(const std::string& text, char separator) {
  Rows rows;
  std::istringstream in(text);
  std::string line;
  bool names = false;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    // The first line that is no comment is the names row; comment lines may come before or after
    // it.
    if (!names) {
      names = true;
      continue;
    }
    double v[4];
    const char* at = line.c_str();
    for (double& value : v) {
      char* end = nullptr;
      value = std::strtod(at, &end);
      // Steps over the separator, but stays on the terminator at the end of the line. A missing
      // field therefore reads as 0 instead of running past the text.
      at = *end == separator ? end + 1 : end;
    }
    rows.times.push_back(v[0]);
    rows.frequencies.push_back(v[1]);
    rows.values.push_back(v[2]);
    rows.decibels.push_back(v[3]);
  }
  return rows;
}

// `options` and `reference` have to describe the same settings in the two programs' own terms, or
// the comparison means nothing. `magnitude` picks the factor of the decibels: 20 for amplitudes,
// 10 for power.
struct EndToEndCase {
  const char* name;
  std::size_t length;
  double fs;
  std::vector<std::string> options;  // Tavelo's
  std::string reference;             // scipy's keywords beyond n and fs
  bool magnitude;
};

// Every case's file against the reference, all references from one interpreter run.
TEST(SpectrogramRun, FileAgreesWithTheReference) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const std::vector<EndToEndCase> cases = {
      {"Defaults", 5000, 1000.0, {"--spectrogram"}, "", false},
      {"MagnitudeSpectrumTsv",
       3001,
       2000.0,
       {"--spectrogram", "--mode=magnitude", "--scaling=spectrum", "--format=tsv", "--window=hann", "--segment=100"},
       ";mode=magnitude;scaling=spectrum;window=hann;nperseg=100",
       true},
      {"NoOverlapPaddedLinear",
       4000,
       500.0,
       {"--spectrogram", "--overlap=0", "--nfft=300", "--detrend=linear", "--segment=200"},
       ";noverlap=0;nfft=300;detrend=linear;nperseg=200",
       false},
  };
  TempDir dir;
  std::vector<double> input;
  std::vector<std::string> arguments;
  std::vector<Rows> ours;
  for (const EndToEndCase& c : cases) {
    const std::vector<double> x = samples(c.length, c.fs);
    // The cases' samples lie end to end in one array; the n in each case's argument tells how many
    // belong to it, so both lists must grow in the same order.
    input.insert(input.end(), x.begin(), x.end());
    char fs[32];
    // The same text goes to the reference and to the program's -f, so both start from the same
    // double.
    std::snprintf(fs, sizeof fs, "%.17g", c.fs);
    arguments.push_back("n=" + std::to_string(c.length) + ";fs=" + fs + c.reference);
    const std::string in = dir.write(std::string(c.name) + ".dat", dataText(x));
    const std::string out = dir.file(std::string(c.name) + ".out");
    std::vector<std::string> command = c.options;
    command.insert(command.end(), {in, out, "-c", "2", "-f", fs});
    const auto run = runProgram(taveloBinary(), command);
    ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const bool tsv = std::find(c.options.begin(), c.options.end(), "--format=tsv") != c.options.end();
    ours.push_back(rowsOf(test::readFile(out).bytes, tsv ? '\t' : ','));
  }
  const auto theirs = test::scipyReference("spectrograms", input, arguments);
  ASSERT_TRUE(theirs);
  // For each case the reference holds its frequencies, then its times, then the values segment by
  // segment; `at` is where the current case begins.
  std::size_t at = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Rows& r = ours[i];
    // The bins run up from 0 Hz, the first row of each segment at 0.
    std::size_t bins = 1;
    while (bins < r.frequencies.size() && r.frequencies[bins] != 0.0) ++bins;
    // A last segment with rows missing would leave a remainder here.
    ASSERT_EQ(r.values.size() % bins, 0u);
    const std::size_t segments = r.values.size() / bins;
    // The three pointers below are read without further checks, so the case's whole block must lie
    // inside the reference.
    ASSERT_LE(at + bins + segments + bins * segments, theirs->size());
    const double* f = theirs->data() + at;
    const double* t = f + bins;
    const double* s = t + segments;
    double largest = 0.0;
    // The tolerance is relative to the case's largest value, because rounding errors in the weak
    // bins scale with the strong ones and not with the bins themselves.
    for (std::size_t k = 0; k < bins * segments; ++k) largest = std::max(largest, std::fabs(s[k]));
    for (std::size_t row = 0; row < r.values.size(); ++row) {
      // Frequency runs fastest: with 151 bins, row 160 is bin 9 of segment 1. The axes must match
      // exactly; the values get a tolerance.
      ASSERT_EQ(r.frequencies[row], f[row % bins]) << row;
      ASSERT_EQ(r.times[row], t[row / bins]) << row;
      ASSERT_NEAR(r.values[row], s[row], 1e-9 * largest) << row;
      // Worked out from the value as read back, and compared exactly, so both columns must be
      // written with enough digits to restore their doubles.
      const double db = (cases[i].magnitude ? 20.0 : 10.0) * std::log10(r.values[row]);
      ASSERT_EQ(r.decibels[row], db) << row;
    }
    // For the third case, 4000 samples in segments of 200 without overlap make 20 segments of 300
    // / 2 + 1 = 151 bins: 151 + 20 + 3020 = 3191 numbers.
    at += bins + segments + bins * segments;
  }
  // The segment count came from the program's own file; numbers left over here show that it wrote
  // too few.
  EXPECT_EQ(at, theirs->size());
}

// Repeats what dataText's header and `-c 2` tell the program. The formatted text is compared byte
// for byte, so a change to either must be made here too.
AnalysisSource sourceOf(const std::string& path) {
  AnalysisSource source;
  source.inputPath = path;
  source.column = 2;
  source.columnName = "accel";
  source.unit = "m/s^2";
  source.title = "Run-up";
  return source;
}

test::ProgramResult runWithThreads(const std::vector<std::string>& arguments, const char* threads) {
  return runProgram(taveloBinary(), arguments, [threads] { return setenv("TAVELO_THREADS", threads, 1) == 0; });
}

// A record of several read blocks and many batches: the streamed file is the text of the
// whole-record computation byte for byte, on one thread and on several, and from a pipe.
TEST(SpectrogramRun, StreamedFileIsTheWholeRecordsText) {
  const double fs = 1000.0;
  const std::vector<double> x = samples(250007, fs);
  TempDir dir;
  const std::string text = dataText(x);
  // 4 << 20 is 4194304 bytes, so the 250007 lines must average about 17 bytes; shorter samples
  // would stop the test here.
  ASSERT_GT(text.size(), std::size_t{4} << 20);  // more than one read
  const std::string in = dir.write("long.dat", text);
  // Only the frequency is set, as on the command line below, so the struct's defaults and the
  // program's must agree.
  SpectrogramOptions options;
  options.samplingFrequency = fs;
  const SpectrogramOutcome whole = spectrogram(x.data(), x.size(), options);
  ASSERT_TRUE(whole.result);
  const std::string expected = formatSpectrogram(sourceOf(in), *whole.result, AnalysisFormat::kCsv);
  for (const char* threads : {"1", "3", "0"}) {
    const std::string out = dir.file(std::string("long-") + threads + ".csv");
    const auto run = runWithThreads({"--spectrogram", in, out, "-c", "2", "-f", "1000"}, threads);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(test::readFile(out).bytes == expected) << threads << " threads";
  }
  // Without an output path the rows go to standard output, and the expected text is formatted anew
  // because its source is "-".
  const auto piped = runProgram(taveloBinary(), {"--spectrogram", "-", "-c", "2", "-f", "1000"},
                                [&] { return test::pipeInto(0, text); });
  ASSERT_EQ(piped.exitStatus, 0) << piped.standardError;
  EXPECT_TRUE(piped.standardOutput == formatSpectrogram(sourceOf("-"), *whole.result, AnalysisFormat::kCsv));
}

// A frequency from the time column reads the input whole and gives the same rows.
TEST(SpectrogramRun, FrequencyFromTheTimeColumn) {
  // At 1 Hz t is a whole number, so the tone vanishes up to rounding and the drift and noise make
  // the signal.
  const std::vector<double> x = samples(3000, 1.0);
  TempDir dir;
  const std::string in = dir.write("in.dat", dataText(x));
  const auto given = runProgram(taveloBinary(), {"--spectrogram", in, "-c", "2", "-f", "1"});
  const auto fromColumn = runProgram(taveloBinary(), {"--spectrogram", in, "-c", "2", "-f", "from-column:1"});
  ASSERT_EQ(given.exitStatus, 0) << given.standardError;
  ASSERT_EQ(fromColumn.exitStatus, 0) << fromColumn.standardError;
  EXPECT_EQ(fromColumn.standardOutput, given.standardOutput);
}

TEST(SpectrogramRun, ManyFilesEachGetTheirOwnFile) {
  TempDir dir;
  const std::vector<double> a = samples(2000, 500.0);
  const std::vector<double> b = samples(3000, 500.0);
  const std::string inA = dir.write("a.dat", dataText(a));
  const std::string inB = dir.write("b.dat", dataText(b));
  const std::string out = dir.file("out");
  const auto run = runProgram(taveloBinary(),
                              {"--spectrogram", "--format=tsv", "--output-dir", out, "-c", "2", "-f", "500", inA, inB});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  for (const auto& [in, x] : {std::pair{inA, a}, std::pair{inB, b}}) {
    SpectrogramOptions options;
    options.samplingFrequency = 500.0;
    const SpectrogramOutcome whole = spectrogram(x.data(), x.size(), options);
    ASSERT_TRUE(whole.result);
    const std::string name = in == inA ? "a.tsv" : "b.tsv";
    EXPECT_EQ(test::readFile(out + "/" + name).bytes,
              formatSpectrogram(sourceOf(in), *whole.result, AnalysisFormat::kTsv))
        << name;
  }
}

// A record shorter than the segment: one message, exit status 1, the earlier file intact.
TEST(SpectrogramRun, SegmentLongerThanTheRecordIsRefused) {
  TempDir dir;
  // One sample short of the default segment of 256.
  const std::string in = dir.write("short.dat", dataText(samples(255, 1000.0)));
  const std::string out = dir.write("earlier.csv", "earlier\n");
  const auto run = runProgram(taveloBinary(), {"--spectrogram", in, out, "-c", "2", "-f", "1000"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "tavelo: the segment of 256 samples is longer than the record of 255 samples; give a shorter --segment\n");
  EXPECT_EQ(test::readFile(out).bytes, "earlier\n");
}

// A bad number in the middle of a streamed record fails the run and leaves no file.
TEST(SpectrogramRun, ReadingFailureLeavesNoFile) {
  TempDir dir;
  std::string text = dataText(samples(5000, 1000.0));
  // The pattern is six characters long, so the offset lands on the first character of sample
  // 4000's value. The leading newline keeps it from matching inside another field.
  text.replace(text.find("\n4000\t") + 6, 1, "x");
  const std::string in = dir.write("bad.dat", text);
  const std::string out = dir.file("never.csv");
  const auto run = runProgram(taveloBinary(), {"--spectrogram", in, out, "-c", "2", "-f", "1000"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("4004"), std::string::npos) << run.standardError;
  EXPECT_FALSE(test::readFile(out).exists);
}

// A full disk while the rows stream out: one message, exit status 1.
TEST(SpectrogramRun, WriteFailureIsReported) {
  // On Linux every write to this device fails with "no space left".
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string in = dir.write("in.dat", dataText(samples(20000, 1000.0)));
  const auto run = runProgram(taveloBinary(), {"--spectrogram", in, "/dev/full", "-c", "2", "-f", "1000"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write /dev/full.\n");
}

TEST(SpectrogramRun, CommandLinesRefusedBeforeReading) {
  struct Refusal {
    std::vector<std::string> options;
    std::string message;
  };
  // The limits are tried at their edge: an overlap of 256 equals the default segment, and an nfft
  // of 255 is one below it.
  const Refusal refusals[] = {
      {{"--mode=magnitude"}, "--mode needs --spectrogram"},
      {{"--spectrogram", "--mode=complex"}, "invalid value 'complex' for --mode"},
      {{"--spectrogram", "--peaks=3", "-o", "x.csv"}, "--spectrogram cannot be combined with --peaks"},
      {{"--spectrogram", "--average=median"},
       "--spectrogram keeps every segment's spectrum; it cannot be combined with --average"},
      {{"--spectrogram", "--format=legacy"}, "--spectrogram needs --format=csv or --format=tsv"},
      {{"--spectrogram", "--overlap=256"}, "invalid value '256' for --overlap (must be below the segment length 256)"},
      {{"--spectrogram", "--nfft=255"}, "invalid value '255' for --nfft (must not be below the segment length 256)"},
      {{"--spectrogram", "--db-range=0", "--plot=a.svg"},
       "invalid value '0' for --db-range (a number of decibels above 0)"},
      {{"--spectrogram", "--db-range=60"}, "--db-range needs --plot"},
      {{"--spectrogram", "--bands=octave"}, "--spectrogram cannot be combined with --bands"},
      {{"--spectrogram", "-c", "3"}, "--spectrogram takes one channel, without --reference"},
      {{"--spectrogram", "--reference=3"}, "--spectrogram takes one channel, without --reference"},
      {{"--spectrogram", "--estimate=psd,csd"}, "--spectrogram cannot be combined with --estimate"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> arguments = r.options;
    // The input does not exist, so a program that opened it first would give another message. The
    // common options come after the case's own, and the case with `-c 3` thus names two channels.
    arguments.insert(arguments.end(), {"no-such-input.dat", "-c", "2", "-f", "1000"});
    const auto run = runProgram(taveloBinary(), arguments);
    // Status 2 marks a refused command line, where failures during a run give 1.
    EXPECT_EQ(run.exitStatus, 2) << r.message;
    EXPECT_EQ(run.standardError, "tavelo: " + r.message + "; see 'tavelo --help'\n");
  }
}

}  // namespace
}  // namespace tavelo
