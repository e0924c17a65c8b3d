/*
 * Checks the text of spectrogram files along two routes: formatSpectrogram, which turns a whole
 * result into one string, and SpectrogramWriter, which passes pieces to a callback. Small
 * hand-made results pin the exact lines, headings and decibels, and then a computed spectrogram
 * must come out the same from both routes. The writer is called in a fixed order: header, batches
 * in sequence, then the end with the segment and sample counts. On the streamed route a
 * SpectrogramStream feeds the batches and its summary supplies those counts; a callback that
 * returns false ends the output.
 */
#include "output/spectrogram_writer.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

// The unit holds a slash and a power, so the headings must put it in brackets before squaring it
// or dividing it: (m/s^2)^2/Hz.
AnalysisSource smallSource() {
  AnalysisSource source;
  source.inputPath = "run-up.dat";
  source.column = 2;
  source.columnName = "accel";
  source.unit = "m/s^2";
  source.title = "bench";
  return source;
}

// Four samples a segment at 1 kHz, hand-made values: the exact text of every line.
SpectrogramResult smallResult(SpectrogramMode mode) {
  // Segments of 4 that overlap by 1 start 3 samples apart, which at 1 kHz is the time step of
  // 0.003 s. Each has 4/2 + 1 = 3 frequencies, 250 Hz apart. Window, detrend and scaling stay at
  // their defaults, so a changed default shows up in the expected header.
  SpectrogramOptions options;
  options.samplingFrequency = 1000.0;
  options.segment = 4;
  options.overlap = 1;
  options.mode = mode;
  SpectrogramResult r;
  r.layout = spectrogramLayout(options);
  r.times = {segmentTime(r.layout, 0), segmentTime(r.layout, 1)};
  // Segment after segment, three frequencies each: the first three values belong to 0.002 s, the
  // last three to 0.005 s.
  r.values = {0.0, 0.1, 100.0, 2.5, 1e-3, 1.0};
  // The first segment takes 4 samples and the second adds 3.
  r.samplesUsed = 7;
  return r;
}

TEST(SpectrogramWriterTest, WritesTheLongFormExactly) {
  // A density is a power, so its decibels are ten times the logarithm: 100 gives 20 and 0.1 gives
  // -10. A zero value is written as -inf and still has its row. The noise bandwidth is taken from
  // the layout because it is computed from the window.
  const std::string expected = "# tool: " + std::string(kAnalysisTool) +
                               "\n"
                               "# input: run-up.dat\n"
                               "# column: 2\n"
                               "# column name: accel\n"
                               "# unit: m/s^2\n"
                               "# title: bench\n"
                               "# sampling frequency [Hz]: 1000\n"
                               "# transform length: 4\n"
                               "# method: spectrogram\n"
                               "# mode: psd\n"
                               "# window: tukey\n"
                               "# window parameter: 0.25\n"
                               "# detrend: constant\n"
                               "# scaling: density\n"
                               "# segment length: 4\n"
                               "# overlap: 1\n"
                               "# time step [s]: 0.003\n"
                               "# first time [s]: 0.002\n"
                               "# frequencies per segment: 3\n"
                               "# frequency resolution [Hz]: 250\n"
                               "# equivalent noise bandwidth [Hz]: " +
                               shortestText(smallResult(SpectrogramMode::kPsd).layout.noiseBandwidth) +
                               "\n"
                               "time [s],frequency [Hz],psd [(m/s^2)^2/Hz],psd_db [dB((m/s^2)^2/Hz)]\n"
                               "0.002,0,0,-inf\n"
                               "0.002,250,0.1,-10\n"
                               "0.002,500,100,20\n"
                               "0.005,0,2.5,3.979400086720376\n"
                               "0.005,250,0.001,-30\n"
                               "0.005,500,1,0\n"
                               "# segments: 2\n"
                               "# samples used: 7\n";
  EXPECT_EQ(formatSpectrogram(smallSource(), smallResult(SpectrogramMode::kPsd), AnalysisFormat::kCsv), expected);
}

TEST(SpectrogramWriterTest, MagnitudeIsInDecibelsOfAnAmplitude) {
  const std::string text =
      formatSpectrogram(smallSource(), smallResult(SpectrogramMode::kMagnitude), AnalysisFormat::kTsv);
  EXPECT_NE(text.find("# mode: magnitude\n"), std::string::npos);
  EXPECT_NE(text.find("time [s]\tfrequency [Hz]\tmagnitude [(m/s^2)/sqrt(Hz)]\tmagnitude_db [dB((m/s^2)/sqrt(Hz))]\n"),
            std::string::npos);
  // An amplitude takes twenty times the logarithm, so the 100 that gave 20 dB as a density gives
  // 40 here, and 0.001 gives -60 instead of -30.
  EXPECT_NE(text.find("0.002\t500\t100\t40\n"), std::string::npos);
  EXPECT_NE(text.find("0.005\t250\t0.001\t-60\n"), std::string::npos);
}

TEST(SpectrogramWriterTest, Headings) {
  // Spectrum scaling drops the division by Hz and turns the name psd into power. A unit is put in
  // brackets only where it is raised or divided, so N m stands bare in the magnitude of a
  // spectrum.
  EXPECT_EQ(spectrogramValueHeading(SpectrogramMode::kPsd, Scaling::kSpectrum, "V"), "power [V^2]");
  EXPECT_EQ(spectrogramDecibelHeading(SpectrogramMode::kPsd, Scaling::kDensity, "V"), "psd_db [dB(V^2/Hz)]");
  EXPECT_EQ(spectrogramValueHeading(SpectrogramMode::kMagnitude, Scaling::kDensity, "V"), "magnitude [V/sqrt(Hz)]");
  EXPECT_EQ(spectrogramValueHeading(SpectrogramMode::kMagnitude, Scaling::kSpectrum, "N m"), "magnitude [N m]");
  EXPECT_EQ(spectrogramDecibelHeading(SpectrogramMode::kMagnitude, Scaling::kSpectrum, "V"), "magnitude_db [dB(V)]");
  // A unit holding the separator keeps the names row at four names.
  AnalysisSource source = smallSource();
  // Unquoted, the comma in the unit would split both value headings and make six names of four.
  source.unit = "N, m";
  const std::string text = formatSpectrogram(source, smallResult(SpectrogramMode::kPsd), AnalysisFormat::kCsv);
  EXPECT_NE(text.find("time [s],frequency [Hz],\"psd [(N, m)^2/Hz]\",\"psd_db [dB((N, m)^2/Hz)]\"\n"),
            std::string::npos);
}

// A dB reference X: every dB is of the value over X (a power over X^2), headed and
// described as the other analysis files do.
TEST(SpectrogramWriterTest, DecibelReference) {
  AnalysisSource source = smallSource();
  // The reference is squared for a power: 100 over 1e-12 is 140 dB. For a magnitude 100 over 1e-6
  // is 160 dB. The value column keeps its 100 in both.
  source.decibelReference = 1e-6;
  // The weighting only adds a header line here; the values are written as they stand in the
  // result.
  source.weighting = Weighting::kA;
  const std::string psd = formatSpectrogram(source, smallResult(SpectrogramMode::kPsd), AnalysisFormat::kCsv);
  EXPECT_NE(psd.find("# weighting: A\n# dB reference: 1e-06 m/s^2\n"), std::string::npos);
  EXPECT_NE(psd.find(",psd [(m/s^2)^2/Hz],psd_db [dB re (1e-06 m/s^2)^2/Hz]\n"), std::string::npos);
  EXPECT_NE(psd.find("\n0.002,500,100,140\n"), std::string::npos);
  const std::string magnitude =
      formatSpectrogram(source, smallResult(SpectrogramMode::kMagnitude), AnalysisFormat::kCsv);
  EXPECT_NE(magnitude.find(",magnitude_db [dB re 1e-06 m/s^2/sqrt(Hz)]\n"), std::string::npos);
  EXPECT_NE(magnitude.find("\n0.002,500,100,160\n"), std::string::npos);
  // The streamed file says the same.
  const SpectrogramResult r = smallResult(SpectrogramMode::kMagnitude);
  std::string text;
  SpectrogramWriter writer(r.layout, AnalysisFormat::kCsv, [&](std::string_view piece) {
    text += piece;
    return true;
  });
  ASSERT_TRUE(writer.writeHeader(source));
  // One batch from segment 0 with both segments. It points into r.values, so r has to stay alive
  // during the call.
  ASSERT_TRUE(writer.writeBatch(SpectrogramBatch{0, 2, r.values.data()}));
  ASSERT_TRUE(writer.writeEnd(2, r.samplesUsed));
  EXPECT_EQ(text, magnitude);
}

// The fixed seed gives the same series on each call. Both texts compared are made from that one
// series, so its exact numbers do not matter.
std::vector<double> noise(std::size_t n) {
  std::mt19937_64 generator(11);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> values(n);
  for (double& v : values) v = normal(generator) * 1e-3;
  return values;
}

// The streamed file, batch after batch on the worker threads, is the plain reference's
// text byte for byte, however the batches fall and whatever the threads.
TEST(SpectrogramWriterTest, StreamedFileEqualsThePlainText) {
  const std::vector<double> x = noise(50021);
  for (const SpectrogramMode mode : {SpectrogramMode::kPsd, SpectrogramMode::kMagnitude}) {
    SpectrogramOptions options;
    options.samplingFrequency = 44100.0;
    options.mode = mode;
    const SpectrogramOutcome whole = spectrogram(x.data(), x.size(), options);
    // The result is dereferenced below, so a failed computation must end the test here.
    ASSERT_TRUE(whole.result);
    const std::string expected = formatSpectrogram(smallSource(), *whole.result, AnalysisFormat::kCsv);
    for (const int threads : test::kThreadCounts) {
      // 129 is 256/2 + 1, the frequencies of a 256-sample segment. The batch sizes run from one
      // such segment to 37 of them (4773 values) and on to 262144 values.
      for (const std::size_t batchValues : {std::size_t{129}, std::size_t{129 * 37}, std::size_t{1} << 18}) {
        SCOPED_TRACE(test::threadsName(threads) + ", batches of " + std::to_string(batchValues));
        // Created before the writer and the stream and kept to the end of the pass, so that both
        // work under this thread count.
        const test::WorkerCount workers(threads);
        std::string text;
        const SpectrogramLayout layout = spectrogramLayout(options);
        SpectrogramWriter writer(layout, AnalysisFormat::kCsv, [&](std::string_view piece) {
          text += piece;
          return true;
        });
        ASSERT_TRUE(writer.writeHeader(smallSource()));
        // The stream's callback refers to the writer, which is declared first and therefore
        // outlives it.
        SpectrogramStream stream(
            options, [&](const SpectrogramBatch& batch) { return writer.writeBatch(batch); }, batchValues);
        stream.push(x.data(), x.size());
        // Finish comes before writeEnd: it completes the stream and returns the counts the closing
        // lines need.
        const SpectrogramStream::Summary summary = stream.finish();
        ASSERT_EQ(summary.error, "");
        ASSERT_TRUE(writer.writeEnd(summary.segments, summary.samplesUsed));
        // Compared as a plain condition, so a failure prints the first differing byte and not two
        // whole files.
        EXPECT_TRUE(text == expected)
            << "differs from byte "
            << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first - text.begin();
      }
    }
  }
}

TEST(SpectrogramWriterTest, RefusedPieceStopsTheFile) {
  const std::vector<double> x = noise(20000);
  SpectrogramOptions options;
  const SpectrogramLayout layout = spectrogramLayout(options);
  int pieces = 0;
  // Accepts the first piece, the header, and refuses the second: the counter is raised before the
  // comparison, so it sees 1 < 2 and then 2 < 2.
  SpectrogramWriter writer(layout, AnalysisFormat::kCsv, [&](std::string_view) { return ++pieces < 2; });
  EXPECT_TRUE(writer.writeHeader(smallSource()));
  SpectrogramStream stream(
      options, [&](const SpectrogramBatch& batch) { return writer.writeBatch(batch); }, 129 * 4);
  stream.push(x.data(), x.size());
  const SpectrogramStream::Summary summary = stream.finish();
  EXPECT_TRUE(summary.stopped);
  EXPECT_FALSE(writer.writeEnd(summary.segments, summary.samplesUsed));
  // Still 2 after writeEnd, which shows that nothing more is offered to the callback once it has
  // refused a piece.
  EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace tavelo
