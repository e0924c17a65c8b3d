// The main dialog under long random sequences of what a user (and a platform that
// delivers commands late) can do: typing into the fields, file choices, every button,
// commands arriving while their button is disabled, paint requests. After every step the
// window must be in one of its three states, its set consistent with N, the samples
// either exactly what an independent load of the file gives or exactly one transform of
// that, and Output Data must write only while a spectrum is ready.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/message_sink.h"
#include "run/messages.h"
#include "input/sample_loader.h"
#include "spectrum/transform.h"
#include "tests/ui/main_dialog_fixture.h"

namespace tavelo::ui::test {
namespace {

std::vector<std::uint64_t> bits(const std::vector<Complex>& samples) {
  std::vector<std::uint64_t> out;
  for (const Complex& c : samples) {
    out.push_back(std::uint64_t{std::bit_cast<std::uint32_t>(c.real())} << 32 | std::bit_cast<std::uint32_t>(c.imag()));
  }
  return out;
}

class MainDialogStress : public MainDialogTest, public testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    std::string random;
    std::mt19937 values(7);
    for (int i = 0; i < 300; ++i)
      random += std::to_string(i) + "\t" + std::to_string(int(values() % 2001) - 1000) + "e-2\n";
    inputs = {dir.write("two.dat", std::string(kTwoColumns)),
              dir.write("one.dat", "1\n2\n3\n4\n5\n"),
              dir.write("random.dat", random),
              dir.write("empty.dat", ""),
              dir.write("short.dat", "1 2\n3\n"),
              dir.write("huge.dat", "1e39 1\n-1e39 2\n"),
              dir.write("header.dat", "T: t\nC: a b c\nU: x y z\n"),
              dir.file("missing.dat"),
              dir.path().string(),
              dir.file(std::string(400, 'p')),
              ""};
    outputs = {dir.file("out.txt"), dir.file("none/out.txt"), dir.path().string(), ""};
  }

  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[random() % from.size()];
  }

  // The load an independent record gets from the path and column the dialog stored.
  std::optional<std::vector<Complex>> independentLoad() const {
    LoadResult fresh = loadSamples(session.fields().inputPath, session.fields().column);
    if (!fresh.ok()) return std::nullopt;
    return std::move(fresh.set.samples);
  }

  // One random step; `log` says what it was.
  void step(std::ostringstream& log) {
    const State before = state();
    const std::vector<Complex> samplesBefore = session.sampleSet().samples;
    const std::size_t messagesBefore = services.messages().size();
    enum Kind {
      typeInput,
      typeOutput,
      typeColumn,
      typeFrequency,
      chooseInput,
      chooseOutput,
      inputData,
      computePsd,
      outputData,
      about,
      paint,
      forced,
      kinds
    };
    const int kind = static_cast<int>(random() % kinds);
    int outputCommand = 0;
    switch (kind) {
      case typeInput:
        dialog.type(control::inputPathField, pick(inputs));
        log << "type input";
        break;
      case typeOutput:
        dialog.type(control::outputPathField, pick(outputs));
        log << "type output";
        break;
      case typeColumn:
        dialog.type(control::columnField,
                    pick<std::string>({"1", "2", "3", "0", "-1", "abc", "", " 2x", "2147483647"}));
        log << "type column";
        break;
      case typeFrequency:
        dialog.type(control::frequencyField, pick<std::string>({"8", "1000", "0", "-5", "abc", "1e39", "1e-45", ".5"}));
        log << "type frequency";
        break;
      case chooseInput:
        services.answerChooser(random() % 4 == 0 ? std::nullopt : std::optional(pick(inputs)));
        click(control::inputFileButton);
        log << "Input File";
        break;
      case chooseOutput:
        services.answerChooser(random() % 4 == 0 ? std::nullopt : std::optional(pick(outputs)));
        click(control::outputFileButton);
        log << "Output File";
        break;
      case inputData:
        click(control::inputDataButton);
        log << "Input Data";
        break;
      case computePsd:
        click(control::computeButton);
        log << "Compute PSD";
        break;
      case outputData: outputCommand = 1; break;
      case about:
        services.answerDialog([](HeadlessDialog& box) { box.click(control::ok); });
        click(control::aboutButton);
        log << "About";
        break;
      case paint:
        dialog.paint();
        dialog.runUntilIdle();
        log << "paint";
        break;
      case forced: {
        const int id = pick<int>({control::inputDataButton, control::computeButton, control::outputDataButton,
                                  command::readHeader, command::drawPreview});
        if (id == control::outputDataButton) {
          outputCommand = 2;
        } else {
          command(id);
          log << "command " << id;
        }
        break;
      }
    }
    std::string written;
    if (outputCommand != 0) {
      // A path of its own for this step, so that what was written can be told.
      written = dir.file("written.txt");
      std::filesystem::remove(written);
      dialog.type(control::outputPathField, written);
      if (outputCommand == 1)
        click(control::outputDataButton);
      else
        command(control::outputDataButton);
      log << (outputCommand == 1 ? "Output Data" : "command 16");
    }
    const std::vector<std::string> texts = messages();
    const std::vector<std::string> fresh(texts.begin() + static_cast<long>(messagesBefore), texts.end());
    log << " -> " << fresh.size() << " messages";

    // The record and the buttons agree, and the set agrees with N and the counts.
    const State after = state();
    ASSERT_NE(after, State::inconsistent);
    ASSERT_EQ(session.sampleSet().samples.size(), static_cast<std::size_t>(session.sampleSet().N));
    ASSERT_EQ(session.sampleSet().N, session.sampleSet().dataPoints + session.sampleSet().zerosPadded);
    ASSERT_TRUE(session.sampleSet().N == 0 || (session.sampleSet().N & (session.sampleSet().N - 1)) == 0);
    ASSERT_EQ(services.waitDepth(), 0);
    ASSERT_FALSE(dialog.closed());

    const bool loadRequested =
        kind == inputData || (kind == forced && dialog.commandCount(control::inputDataButton) > inputDataCount);
    inputDataCount = dialog.commandCount(control::inputDataButton);
    const bool computeRequested =
        kind == computePsd || (kind == forced && dialog.commandCount(control::computeButton) > computeCount);
    computeCount = dialog.commandCount(control::computeButton);

    if (loadRequested) {
      const bool refused = std::find_if(fresh.begin(), fresh.end(), [](const std::string& m) {
                             return m == messages::kColumnError || m == messages::kFrequencyError;
                           }) != fresh.end();
      const auto expected = refused ? std::nullopt : independentLoad();
      if (expected) {
        ASSERT_EQ(after, State::dataLoaded);
        ASSERT_EQ(bits(session.sampleSet().samples), bits(*expected));
        loadedSamples = *expected;
        ++seen.loads;
      } else {
        ASSERT_EQ(after, before);
        ASSERT_EQ(bits(session.sampleSet().samples), bits(samplesBefore));
        if (!refused) {
          ASSERT_EQ(fresh.back(), messages::couldNotOpenFileOrColumn(session.fields().inputPath));
        }
      }
    } else if (computeRequested && before == State::dataLoaded) {
      // Exactly one transform of the loaded samples.
      std::vector<Complex> expected = loadedSamples;
      ASSERT_TRUE(transform(expected.data(), static_cast<int>(expected.size()), true));
      ASSERT_EQ(after, State::spectrumReady);
      ASSERT_EQ(bits(session.sampleSet().samples), bits(expected));
      ++seen.transforms;
    } else {
      if (computeRequested) ++seen.refusedTransforms;
      // Nothing else changes the state or the samples: a second Compute PSD on the same
      // load, above all, does nothing.
      ASSERT_EQ(after, before);
      ASSERT_EQ(bits(session.sampleSet().samples), bits(samplesBefore));
    }
    if (after == State::dataLoaded) {
      ASSERT_EQ(bits(session.sampleSet().samples), bits(loadedSamples));
    }

    if (outputCommand != 0) {
      // Output Data writes only a spectrum: N/2 + 1 lines after the four header lines.
      const auto file = tavelo::test::readFile(written);
      ASSERT_EQ(file.exists, after == State::spectrumReady);
      if (file.exists) {
        ASSERT_EQ(std::count(file.bytes.begin(), file.bytes.end(), '\n'), 4 + session.sampleSet().N / 2 + 1);
        ASSERT_TRUE(fresh.empty());
        ++seen.writes;
      } else {
        ++seen.refusedWrites;
      }
    }
    if (kind == paint && after != State::spectrumReady) {
      ASSERT_TRUE(dialog.surface(control::plotBox).segments().empty()) << "a preview without a spectrum";
    }
  }

  std::mt19937 random{GetParam()};
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<Complex> loadedSamples;
  int inputDataCount = 0;
  int computeCount = 0;
  // How often each path was taken, so that a sequence that never reaches a state fails.
  struct {
    int loads = 0, transforms = 0, refusedTransforms = 0, writes = 0, refusedWrites = 0;
  } seen;
};

TEST_P(MainDialogStress, TenThousandRandomStepsKeepTheWindowConsistent) {
  start();
  std::vector<std::string> recent;
  for (int i = 0; i < 10'000; ++i) {
    std::ostringstream log;
    step(log);
    recent.push_back(log.str());
    if (recent.size() > 12) recent.erase(recent.begin());
    if (HasFatalFailure()) {
      std::ostringstream steps;
      for (const std::string& s : recent) steps << "\n  " << s;
      FAIL() << "seed " << GetParam() << ", step " << i << "; the last steps:" << steps.str();
    }
  }
  for (int count : {seen.loads, seen.transforms, seen.refusedTransforms, seen.writes, seen.refusedWrites})
    EXPECT_GE(count, 50) << "loads " << seen.loads << ", transforms " << seen.transforms << ", refused "
                         << seen.refusedTransforms << ", writes " << seen.writes << ", refused " << seen.refusedWrites;
  click(control::exitButton);
  EXPECT_TRUE(dialog.closed());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MainDialogStress, testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace tavelo::ui::test
