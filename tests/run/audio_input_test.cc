// The audio reading step with several channels: the channels a request chooses (numbers,
// names, all of them) are the table's channels, each with the values its whole-number
// samples stand for, in one pass; block by block they are the same values; a channel
// chosen twice or beyond the file gets one message.

#include "run/audio_input.h"

#include <sndfile.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/audio_fixture.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::AudioFixture;
using test::PrintTo;
using test::TempDir;

constexpr int kChannels = 3;
constexpr int kFrames = 70000;  // more than one block of frames

// The values of channel `channel` (counted from 1) of the fixture.
std::vector<double> channelOf(const AudioFixture& fixture, int channel) {
  const std::vector<double> all = test::fullScaleValues(fixture);
  std::vector<double> values;
  for (std::size_t i = static_cast<std::size_t>(channel - 1); i < all.size(); i += kChannels) values.push_back(all[i]);
  return values;
}

struct ChoiceCase {
  const char* name;
  TableOptions reading;
  std::vector<int> columns;  // the channels found, the first one first
  std::string error;         // after the path and ": "
};

TableOptions choose(std::vector<ColumnChoice> choices) {
  TableOptions options;
  options.column = choices.front();
  options.moreColumns.assign(choices.begin() + 1, choices.end());
  return options;
}
TableOptions everyChannel() {
  TableOptions options;
  options.allColumns = true;
  return options;
}

class AudioChannels : public testing::TestWithParam<ChoiceCase> {
 protected:
  void SetUp() override {
    fixture_ = test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_16, kChannels, 8000, kFrames);
    path_ = dir_.file("three.wav");
    ASSERT_TRUE(test::writeAudio(path_, fixture_));
  }
  TempDir dir_;
  AudioFixture fixture_;
  std::string path_;
};

TEST_P(AudioChannels, AreTheTablesChannels) {
  const ChoiceCase& c = GetParam();
  AnalysisRequest request;
  request.inputPath = path_;
  request.reading = c.reading;
  InputFile file;
  AnalysisInput input;
  const StepResult whole = readAudioChannels(request, file, input, nullptr);
  if (!c.error.empty()) {
    EXPECT_EQ(whole.text, path_ + ": " + c.error);
    return;
  }
  ASSERT_TRUE(whole.ok()) << whole.text;
  EXPECT_EQ(channelColumns(input.table), c.columns);
  EXPECT_EQ(input.table.dataLines, static_cast<std::size_t>(kFrames));
  EXPECT_EQ(input.frequency, 8000.0);
  for (std::size_t i = 0; i < c.columns.size(); ++i) {
    const std::span<const double> values = channelSamples(input.table, i);
    EXPECT_EQ(std::vector<double>(values.begin(), values.end()), channelOf(fixture_, c.columns[i])) << i;
  }

  // Block by block: the same values, and none kept in the table.
  std::vector<std::vector<double>> blocks(c.columns.size());
  InputFile again;
  AnalysisInput streamed;
  const StepResult read =
      readAudioChannels(request, again, streamed, [&](const std::vector<std::vector<double>>& channels) {
        ASSERT_EQ(channels.size(), blocks.size());
        for (std::size_t i = 0; i < channels.size(); ++i) {
          blocks[i].insert(blocks[i].end(), channels[i].begin(), channels[i].end());
        }
      });
  ASSERT_TRUE(read.ok()) << read.text;
  EXPECT_EQ(channelColumns(streamed.table), c.columns);
  for (std::size_t i = 0; i < c.columns.size(); ++i) {
    EXPECT_EQ(blocks[i], channelOf(fixture_, c.columns[i])) << i;
    EXPECT_TRUE(channelSamples(streamed.table, i).empty()) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, AudioChannels,
    testing::Values(
        ChoiceCase{"One", choose({{2, {}}}), {2}, ""}, ChoiceCase{"TwoNumbers", choose({{3, {}}, {1, {}}}), {3, 1}, ""},
        ChoiceCase{"Names", choose({{0, "ch2"}, {0, "ch3"}}), {2, 3}, ""},
        ChoiceCase{"All", everyChannel(), {1, 2, 3}, ""},
        ChoiceCase{"Twice", choose({{2, {}}, {0, "ch2"}}), {}, "column 2 (ch2) is chosen twice"},
        ChoiceCase{
            "SecondBeyondTheFile", choose({{1, {}}, {4, {}}}), {}, "column 4 is beyond the audio file's 3 channels"},
        ChoiceCase{"SecondNameUnknown",
                   choose({{1, {}}, {0, "left"}}),
                   {},
                   "no channel named \"left\"; the audio file has 3 channels, ch1 to ch3"}),
    test::RowName());

// Two channels with Welch's average are read whole for the estimate that follows; one
// channel is streamed into the estimate as before.
TEST(AudioInput, SeveralChannelsWithWelchAreReadWhole) {
  TempDir dir;
  const AudioFixture fixture = test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 4096);
  const std::string path = dir.file("two.wav");
  ASSERT_TRUE(test::writeAudio(path, fixture));
  AnalysisRequest request;
  request.inputPath = path;
  request.reading = choose({{1, {}}, {2, {}}});
  request.welch = true;
  request.spectral = welchDefaults(256);
  InputFile file;
  AnalysisInput input;
  std::optional<SpectralResult> estimate;
  ASSERT_TRUE(readAudioInput(request, file, input, estimate).ok());
  EXPECT_FALSE(estimate.has_value());
  ASSERT_EQ(input.table.moreSamples.size(), 1u);
  EXPECT_EQ(input.table.samples.size(), 4096u);
  EXPECT_EQ(input.table.moreSamples[0].size(), 4096u);

  request.reading = choose({{2, {}}});
  InputFile one;
  AnalysisInput streamed;
  ASSERT_TRUE(readAudioInput(request, one, streamed, estimate).ok());
  ASSERT_TRUE(estimate.has_value());
  EXPECT_TRUE(streamed.table.samples.empty());
  EXPECT_EQ(streamed.table.dataLines, 4096u);
}

}  // namespace
}  // namespace tavelo
