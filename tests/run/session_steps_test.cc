// The session's steps in halves (made aside, then taken), as the window runs them off its
// thread: each pair ends exactly as the whole step does, reports its progress, and a
// cancelled one changes nothing.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/session.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;

// The bits of every sample, so a difference in the last bit (or of a NaN) shows.
std::vector<std::uint32_t> bits(std::span<const Complex> samples) {
  std::vector<std::uint32_t> out;
  for (const Complex& c : samples) {
    // Copying the bytes into integers compares what is stored: as floats, a NaN would differ from
    // itself and 0 would equal -0. Each sample gives two words, the real part first.
    const float parts[2] = {c.real(), c.imag()};
    std::uint32_t word[2];
    std::memcpy(word, parts, sizeof word);
    out.push_back(word[0]);
    out.push_back(word[1]);
  }
  return out;
}

struct FileCase {
  const char* name;
  const char* file;  // under the source folder
  int column;
  float frequency;
};

class HalvesEqualTheWhole : public testing::TestWithParam<FileCase> {};

// The expected values come from a second session that runs the undivided steps on the same file,
// so no numbers are stored here and a change to both paths alike would go unnoticed.
TEST_P(HalvesEqualTheWhole, LoadAndTransformBitForBit) {
  const FileCase& c = GetParam();
  const std::string path = test::sourceFile(c.file);
  Session whole;
  ASSERT_TRUE(whole.readHeader(path).ok());
  ASSERT_TRUE(whole.inputData(path, c.column, c.frequency).ok());
  ASSERT_TRUE(whole.compute().ok());

  Session halves;
  ASSERT_TRUE(halves.readHeader(path).ok());
  StepProgress loading;
  LoadedInput loaded = halves.loadInput(path, c.column, c.frequency, &loading);
  EXPECT_EQ(halves.state(), SessionState::noData);  // nothing taken yet
  // The loaded input is moved into the session, so it must not be used after this line.
  ASSERT_TRUE(halves.takeInput(std::move(loaded)).ok());
  EXPECT_EQ(loading.total(), loading.done());
  // Without this check a load that reported no progress would pass the line above, as 0 equals 0.
  EXPECT_GT(loading.total(), 0u);
  // Kept to show below that making the spectrum aside does not work in place on these samples.
  const std::vector<std::uint32_t> loadedBits = bits(halves.sampleSet().samples);

  StepProgress computing;
  ComputedSpectrum computed = halves.computeAside(true, &computing);
  // Made aside: the loaded set is as it was until the spectrum is taken.
  EXPECT_EQ(bits(halves.sampleSet().samples), loadedBits);
  EXPECT_EQ(halves.state(), SessionState::dataLoaded);
  EXPECT_EQ(computing.fraction(), 1.0);
  ASSERT_TRUE(halves.takeSpectrum(std::move(computed)).ok());

  EXPECT_EQ(halves.state(), SessionState::spectrumReady);
  EXPECT_EQ(bits(halves.spectrum()), bits(whole.spectrum()));
  EXPECT_EQ(halves.statistics().average, whole.statistics().average);
  EXPECT_EQ(halves.statistics().stdDev, whole.statistics().stdDev);
  EXPECT_EQ(halves.statistics().variance, whole.statistics().variance);
  EXPECT_EQ(halves.loaded().header.titleText, whole.loaded().header.titleText);
  EXPECT_EQ(halves.sampleSet().dataPoints, whole.sampleSet().dataPoints);
}

INSTANTIATE_TEST_SUITE_P(Examples, HalvesEqualTheWhole,
                         testing::Values(FileCase{"bridge", "examples/bridge.dat", 2, 100.0f},
                                         FileCase{"tone", "examples/tone.dat", 1, 1000.0f}),
                         test::RowName{});

TEST(SessionHalves, ARefusedTransformTakenKeepsTheSamplesAndGivesTheStatistics) {
  Session session;
  // The set is adopted as it stands, with three samples and no padding, and the transform refuses
  // that length. A set loaded from a file would have been padded to four.
  session.adopt(SampleSet{{Complex(1), Complex(2), Complex(6)}, 3, 3, 0}, SpectrumDescription{});
  const StepResult result = session.takeSpectrum(session.computeAside(true));
  EXPECT_EQ(result.failure, Failure::transformFailed);
  EXPECT_EQ(session.state(), SessionState::dataLoaded);
  EXPECT_EQ(session.sampleSet().samples[2].real(), 6.0f);
  // The mean is 3 and the squared deviations are 4, 1 and 9; their sum 14 over 3 - 1 gives 7. The
  // statistics are thus taken although the transform was refused.
  EXPECT_EQ(session.statistics().variance, 7.0f);
}

// A session with a computed spectrum of bridge, for the cancelled steps to leave alone.
class ReadySession : public testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on a finished
  // spectrum.
  void SetUp() override {
    const std::string bridge = test::sourceFile("examples/bridge.dat");
    ASSERT_TRUE(session.readHeader(bridge).ok());
    ASSERT_TRUE(session.inputData(bridge, 2, 100.0f).ok());
    ASSERT_TRUE(session.compute().ok());
    spectrum = bits(session.spectrum());
  }
  // The loads tried below ask for a frequency of 10, so a description taken by mistake would show
  // here against 100, even where the samples were left alone.
  void expectUntouched() {
    EXPECT_EQ(session.state(), SessionState::spectrumReady);
    EXPECT_EQ(bits(session.spectrum()), spectrum);
    EXPECT_EQ(session.sampleSet().dataPoints, 1000);
    EXPECT_EQ(session.loaded().column, 2);
    EXPECT_EQ(session.loaded().frequency, 100.0f);
  }

  test::TempDir dir;
  Session session;
  std::vector<std::uint32_t> spectrum;
};

TEST_F(ReadySession, ACancelledLoadStopsAfterItsFirstBlockAndChangesNothing) {
  std::string text;
  // The text has 288,890 bytes, about 70 blocks of 4096, so a load that went on past its first
  // block would be seen in the progress.
  for (int i = 0; i < 50'000; ++i) text += std::to_string(i) + "\n";
  const std::string path = dir.write("long.dat", text);
  LoadLimits limits;
  limits.readBlock = 4096;
  session.setLoadLimits(limits);
  ASSERT_TRUE(session.readHeader(path).ok());
  StepProgress progress;
  // Cancelling before the load starts makes the test independent of timing: the request is already
  // there when the load first looks for it.
  progress.cancel();
  LoadedInput loaded = session.loadInput(path, 1, 10.0f, &progress);
  EXPECT_TRUE(loaded.stopped);
  EXPECT_TRUE(loaded.set.samples.empty());
  // The total is the whole file's size even though the load stopped early.
  EXPECT_EQ(progress.total(), text.size());
  EXPECT_LE(progress.done(), limits.readBlock);
  // A stopped load is no failure: taking it succeeds and leaves the earlier set in place, so a
  // caller that must tell the two apart has to look at "stopped" before the move.
  EXPECT_TRUE(session.takeInput(std::move(loaded)).ok());
  expectUntouched();
  EXPECT_EQ(session.header().titleText, "");  // the scan is the only step that ran
}

TEST_F(ReadySession, AFailedLoadMadeAsideIsTakenAsItsFailureAndChangesNothing) {
  // The second line has one value, so column 2 is missing there.
  const std::string path = dir.write("short.dat", "1 2\n3\n");
  StepProgress progress;
  // Loading aside reports no failure by itself; the error travels inside the loaded input and
  // comes out when it is taken.
  const StepResult result = session.takeInput(session.loadInput(path, 2, 10.0f, &progress));
  EXPECT_EQ(result.failure, Failure::loadFailed);
  EXPECT_EQ(result.loadError, LoadError::columnError);
  expectUntouched();
}

TEST(SessionHalves, ACancelledTransformIsNotMadeAndChangesNothing) {
  Session session;
  // Three data points and one padded zero make four samples, a length the transform accepts, so
  // only the cancelling can keep the spectrum from being made.
  session.adopt(SampleSet{{Complex(1), Complex(2), Complex(6), Complex(0)}, 4, 3, 1}, SpectrumDescription{});
  StepProgress progress;
  progress.cancel();
  ComputedSpectrum computed = session.computeAside(true, &progress);
  EXPECT_TRUE(computed.stopped);
  EXPECT_FALSE(computed.made);
  EXPECT_TRUE(computed.spectrum.empty());
  // Unlike the refused transform above, a cancelled one is taken as a success and brings no
  // statistics with it.
  EXPECT_TRUE(session.takeSpectrum(std::move(computed)).ok());
  EXPECT_EQ(session.state(), SessionState::dataLoaded);
  EXPECT_EQ(session.sampleSet().samples[2].real(), 6.0f);
  EXPECT_EQ(session.statistics().variance, 0.0f);  // never computed
}

}  // namespace
}  // namespace tavelo
