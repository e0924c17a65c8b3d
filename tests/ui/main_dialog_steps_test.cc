// The main dialog's long steps on the headless backend: Input Data and Compute PSD run on
// the host's thread while the test pumps the event loop; the progress window shows and
// advances, no second step starts meanwhile, Cancel and a close request leave the session
// as it was, and the spectrum file afterwards is the batch run's.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/batch_run.h"
#include "run/message_sink.h"
#include "run/messages.h"
#include "tests/ui/main_dialog_fixture.h"
#include "ui/spectrum_view_data.h"

namespace tavelo::ui::test {
namespace {

using tavelo::test::sourceFile;
using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;

std::vector<std::uint32_t> bits(std::span<const Complex> samples) {
  std::vector<std::uint32_t> out(samples.size() * 2);
  if (!samples.empty()) std::memcpy(out.data(), samples.data(), out.size() * sizeof(std::uint32_t));
  return out;
}

std::string longText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += std::to_string(i % 101) + "\n";
  return text;
}

// What the user can see of the dialog and the session's set, to compare before a
// cancelled step and after it. The column list is not among it: Input Data scans the
// header first, a step of its own that the load's end does not undo (as after a failed
// load).
struct Seen {
  SessionState state;
  std::vector<std::uint32_t> samples;
  int dataPoints, zerosPadded, column;
  float frequency;
  Rows statistics;
  bool compute, output, inputData;
  std::vector<HeadlessSurface::Segment> preview;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& seen, std::ostream* os) {
  *os << "state " << int(seen.state) << ", " << seen.samples.size() / 2 << " samples, " << seen.dataPoints
      << " points, column " << seen.column << ", " << seen.statistics.size() << " statistics, buttons " << seen.compute
      << seen.output << seen.inputData << ", " << seen.preview.size() << " segments";
}

class MainDialogSteps : public MainDialogTest {
 protected:
  void SetUp() override {
    LoadLimits limits;
    limits.readBlock = 1024;  // many blocks: a load long enough to look at
    session.setLoadLimits(limits);
    dialog.progressDelay = std::chrono::milliseconds(0);
  }

  Seen seen() {
    dialog.paint();
    dialog.runUntilIdle();
    return {session.state(),
            bits(session.sampleSet().samples),
            session.sampleSet().dataPoints,
            session.sampleSet().zerosPadded,
            session.loaded().column,
            session.loaded().frequency,
            dialog.rows(control::statisticsList),
            dialog.enabled(control::computeButton),
            dialog.enabled(control::outputDataButton),
            dialog.enabled(control::inputDataButton),
            dialog.surface(control::plotBox).segments()};
  }

  // The bridge loaded and transformed through the dialog.
  void bridgeReady() {
    start();
    inputData(sourceFile("examples/bridge.dat"), "2", "100");
    click(control::computeButton);
    ASSERT_EQ(session.state(), SessionState::spectrumReady);
  }

  std::string batchSpectrum() {
    Session batch;
    RunFields& fields = batch.fields();
    fields.inputPath = sourceFile("examples/bridge.dat");
    fields.outputPath = dir.file("batch.txt");
    fields.column = 2;
    fields.frequency = 100.0f;
    fields.fieldCount = 4;
    RecordingSink sink;
    EXPECT_EQ(runBatch(batch, sink), 0);
    return tavelo::test::readFile(dir.file("batch.txt")).bytes;
  }
};

TEST_F(MainDialogSteps, ALongInputDataShowsItsProgressAdvancingAndEndsAsInPlace) {
  start();
  // Long enough that the looks every few milliseconds see the load after it knows the
  // file's size, however fast the load and however slow the first look.
  const std::string path = dir.write("long.dat", longText(2'000'000));
  bool buttonsOffDuring = false;
  int looks = 0;
  dialog.whileStepRuns = [&](HeadlessDialog& d) {
    ++looks;
    buttonsOffDuring = !d.enabled(control::inputDataButton) && !d.enabled(control::computeButton) &&
                       !d.enabled(control::inputFileButton) && !d.enabled(control::outputDataButton);
    d.paint();  // the event loop goes on: a repaint, and what it posted
    d.runUntilIdle();
  };
  inputData(path, "1", "10");
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(session.sampleSet().dataPoints, 2'000'000);
  EXPECT_TRUE(dialog.enabled(control::inputDataButton));
  EXPECT_TRUE(buttonsOffDuring);
  ASSERT_EQ(dialog.progressWindows().size(), 1u);
  const HeadlessDialog::ProgressWindow& shown = dialog.progressWindows()[0];
  EXPECT_EQ(shown.title, "Input Data");
  EXPECT_FALSE(shown.cancelPressed);
  EXPECT_GE(looks, 1);
  // The bar measures the file once the load knows its size, and then only goes forward.
  std::vector<double> measured;
  for (const double fraction : shown.fractions)
    if (fraction >= 0.0) measured.push_back(fraction);
  ASSERT_FALSE(measured.empty());
  EXPECT_TRUE(std::is_sorted(measured.begin(), measured.end()));
  EXPECT_LE(measured.back(), 1.0);
  EXPECT_FALSE(dialog.stepRunning());
  EXPECT_FALSE(dialog.progressShown());
}

TEST_F(MainDialogSteps, NoSecondStepStartsWhileOneRuns) {
  start();
  const std::string path = dir.write("long.dat", longText(20'000));
  dialog.type(control::inputPathField, path);
  dialog.type(control::columnField, "1");
  dialog.type(control::frequencyField, "10");
  int tries = 0;
  dialog.whileStepRuns = [&](HeadlessDialog& d) {
    if (tries++ > 0) return;
    // Commands may arrive whatever the buttons show: none starts a step or scans a header.
    d.command(control::inputDataButton);
    d.command(control::computeButton);
    d.command(control::outputDataButton);
    d.command(command::readHeader);
    d.command(control::inputFileButton);
  };
  click(control::inputDataButton);
  EXPECT_EQ(dialog.stepsRun(), 1);
  EXPECT_EQ(services.chooserRequests().size(), 0u);
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(messages(), Texts{});
}

TEST_F(MainDialogSteps, CancelledInputDataLeavesTheEarlierSessionAndTheBatchRunsFile) {
  bridgeReady();
  const Seen before = seen();
  ASSERT_FALSE(before.preview.empty());
  const std::string path = dir.write("long.dat", longText(200'000));
  dialog.whileStepRuns = [](HeadlessDialog& d) { d.pressCancel(); };
  inputData(path, "1", "10");
  EXPECT_EQ(dialog.progressWindows().back().title, "Input Data");
  EXPECT_TRUE(dialog.progressWindows().back().cancelPressed);
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(seen(), before);
  EXPECT_EQ(state(), State::spectrumReady);

  dialog.whileStepRuns = nullptr;
  dialog.type(control::outputPathField, dir.file("out.txt"));
  click(control::outputDataButton);
  EXPECT_TRUE(tavelo::test::readFile(dir.file("out.txt")).bytes == batchSpectrum());
}

TEST_F(MainDialogSteps, CancelledComputePsdLeavesTheLoadedSetAndComputesAfterwardsAsTheBatch) {
  start();
  inputData(sourceFile("examples/bridge.dat"), "2", "100");
  const Seen before = seen();
  dialog.whileStepRuns = [](HeadlessDialog& d) { d.pressCancel(); };
  click(control::computeButton);
  EXPECT_TRUE(dialog.progressWindows().back().cancelPressed);
  EXPECT_EQ(dialog.progressWindows().back().title, "Compute PSD");
  EXPECT_EQ(seen(), before);
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(dialog.spectraComputed(), 0);

  dialog.whileStepRuns = nullptr;
  click(control::computeButton);
  EXPECT_EQ(state(), State::spectrumReady);
  EXPECT_EQ(dialog.rows(control::statisticsList).size(), 7u);
  dialog.type(control::outputPathField, dir.file("out.txt"));
  click(control::outputDataButton);
  EXPECT_TRUE(tavelo::test::readFile(dir.file("out.txt")).bytes == batchSpectrum());
}

TEST_F(MainDialogSteps, ComputePsdMakesTheViewsCopyOffTheThreadWithoutACancel) {
  start();
  inputData(sourceFile("examples/bridge.dat"), "2", "100");
  const std::size_t before = dialog.progressWindows().size();
  std::vector<SessionState> statesSeen;
  dialog.whileStepRuns = [&](HeadlessDialog&) { statesSeen.push_back(session.state()); };
  click(control::computeButton);
  // The transform of a copy, which may be cancelled, then the view's copy of the taken
  // spectrum, which may not.
  ASSERT_EQ(dialog.progressWindows().size(), before + 2);
  EXPECT_TRUE(dialog.progressWindows()[before].cancellable);
  EXPECT_FALSE(dialog.progressWindows()[before + 1].cancellable);
  EXPECT_EQ(dialog.progressWindows()[before + 1].title, "Compute PSD");
  ASSERT_FALSE(statesSeen.empty());
  EXPECT_EQ(statesSeen.front(), SessionState::dataLoaded);
  EXPECT_EQ(statesSeen.back(), SessionState::spectrumReady);
  EXPECT_EQ(dialog.spectraComputed(), 1);
  ASSERT_NE(dialog.lastSpectrum(), nullptr);
  EXPECT_EQ(dialog.lastSpectrum()->magnitudes.size(), 513u);
  EXPECT_EQ(dialog.lastSpectrum()->samples.size(), 1000u);
  EXPECT_EQ(dialog.rows(control::statisticsList).size(), 7u);
}

TEST_F(MainDialogSteps, AFailedLoadOffTheThreadSaysWhatTheLoadInPlaceSays) {
  bridgeReady();
  const Seen before = seen();
  inputData(dir.write("short.dat", "1 2\n3\n"), "2", "10");
  ASSERT_FALSE(messages().empty());
  Session inPlace;
  EXPECT_EQ(messages(), messageTexts(inPlace.inputData(dir.file("short.dat"), 2, 10.0f), Face::window));
  EXPECT_EQ(seen(), before);
}

TEST_F(MainDialogSteps, ACloseRequestDuringAStepCancelsItAndClosesOnceItEnded) {
  bridgeReady();
  const Seen before = seen();
  const std::string path = dir.write("long.dat", longText(200'000));
  bool openDuring = false;
  dialog.whileStepRuns = [&](HeadlessDialog& d) {
    if (d.closed()) return;
    openDuring = true;
    d.requestClose();
    EXPECT_FALSE(d.closed());  // not while the step's thread works on the session
  };
  inputData(path, "1", "10");
  EXPECT_TRUE(openDuring);
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(dialog.stepRunning());
  EXPECT_EQ(session.state(), SessionState::spectrumReady);
  EXPECT_EQ(bits(session.spectrum()), before.samples);
}

}  // namespace
}  // namespace tavelo::ui::test
