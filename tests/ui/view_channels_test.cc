// The spectrum view's channels: the list a file's head gives, the columns read for a
// choice of shown channels and reference, the samples of one read of them, and the traces
// each estimate makes of them (PSDs per channel, H1 and coherence against the reference)
// with their names and units, and the figure they are drawn as.

#include "ui/view_channels.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/peaks.h"
#include "spectrum/spectral_density.h"
#include "tests/support/temp_dir.h"

namespace tavelo::ui {

void PrintTo(const ViewChannel& channel, std::ostream* out) {
  *out << channel.column << " \"" << channel.name << "\" [" << channel.unit << "]";
}

namespace {

using test::TempDir;

std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }

struct HeadCase {
  const char* name;
  const char* head;
  std::vector<ViewChannel> channels;
};

class HeadChannels : public testing::TestWithParam<HeadCase> {};

TEST_P(HeadChannels, ListEveryColumnOfTheFirstDataLine) {
  EXPECT_EQ(headChannels(GetParam().head), GetParam().channels);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, HeadChannels,
    testing::Values(HeadCase{"HeaderLines",
                             "T: test\nC: time, strain, temperature\nU: s, um/m, degC\n0 1 2\n0.1 3 4\n",
                             {{1, "time", "s"}, {2, "strain", "um/m"}, {3, "temperature", "degC"}}},
                    HeadCase{
                        "NamesRow", "time,left,right\n0,1,2\n", {{1, "time", ""}, {2, "left", ""}, {3, "right", ""}}},
                    HeadCase{"NoNames", "1 2\n3 4\n", {{1, "", ""}, {2, "", ""}}},
                    // A head cut inside a data line: the whole lines before it count.
                    HeadCase{"CutInALine", "a,b,c\n1,2,3\n4,5", {{1, "a", ""}, {2, "b", ""}, {3, "c", ""}}},
                    HeadCase{"NoDataLine", "C: a b\nU: V A\n", {}}, HeadCase{"NoLineEnd", "1 2 3", {}}),
    [](const testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

TEST(ViewChannels, ListTheColumnsOfAFileFromItsHead) {
  const ViewChannelList list = readChannelList(sourceFile("examples/bridge.dat"));
  ASSERT_EQ(list.error, "");
  ASSERT_EQ(list.channels.size(), 3u);
  EXPECT_EQ(list.channels[1], (ViewChannel{2, "strain", "um/m"}));
  EXPECT_EQ(channelLabel(list.channels[1]), "2: strain [um/m]");
  EXPECT_EQ(channelLabel({3, "", ""}), "3: column 3");
  EXPECT_EQ(traceName({3, "", ""}), "column 3");

  // A short file without a last line end is read whole.
  const TempDir dir;
  EXPECT_EQ(readChannelList(dir.write("short.csv", "x,y\n1,2")).channels.size(), 2u);
  EXPECT_NE(readChannelList(dir.file("missing.dat")).error, "");
}

struct ChoiceCase {
  std::vector<int> shown;
  int reference;  // 0: none
  std::vector<int> read;
};

TEST(ViewChannels, ReadEachShownChannelAndTheReferenceOnce) {
  const ChoiceCase cases[] = {
      {{2, 3}, 0, {2, 3}}, {{3, 1}, 0, {3, 1}}, {{3}, 2, {3, 2}}, {{2, 3}, 2, {2, 3}}, {{}, 2, {2}}, {{}, 0, {}},
  };
  for (const ChoiceCase& c : cases) {
    ChannelChoice choice;
    choice.shown = c.shown;
    if (c.reference != 0) choice.reference = c.reference;
    EXPECT_EQ(columnsToRead(choice), c.read);
    const TableOptions options = channelReading(choice);
    std::vector<int> read;
    if (options.column.chosen()) read.push_back(options.column.number);
    for (const ColumnChoice& more : options.moreColumns) read.push_back(more.number);
    EXPECT_EQ(read, c.read);
    EXPECT_FALSE(options.allColumns);
    EXPECT_EQ(options.missing, MissingRule::kError);  // the analysis mode's rules
  }
}

// The columns of bridge.dat as its text says them, parsed here.
std::vector<std::vector<double>> bridgeColumns() {
  std::ifstream in(sourceFile("examples/bridge.dat"));
  std::vector<std::vector<double>> columns(3);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line[1] == ':') continue;
    std::istringstream fields(line);
    for (auto& column : columns) {
      double value = 0.0;
      fields >> value;
      column.push_back(value);
    }
  }
  return columns;
}

TEST(ViewChannels, ReadTheChosenChannelsInOneRead) {
  const std::vector<std::vector<double>> columns = bridgeColumns();
  ASSERT_EQ(columns[0].size(), 1000u);
  const ChannelSamples read = readChannelSamples(sourceFile("examples/bridge.dat"), {{3}, 2}, 100.0);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.channels.size(), 2u);
  EXPECT_EQ(read.channels[0], (ViewChannel{3, "temperature", "degC"}));
  EXPECT_EQ(read.channels[1], (ViewChannel{2, "strain", "um/m"}));
  EXPECT_EQ(read.shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(read.reference, std::optional<std::size_t>(1));
  EXPECT_EQ(read.frequency, 100.0);
  ASSERT_EQ(read.samples.size(), 2u);
  EXPECT_EQ(read.samples[0], columns[2]);
  EXPECT_EQ(read.samples[1], columns[1]);

  // The reader's own message for a column the file lacks, and for a missing file.
  const ChannelSamples beyond = readChannelSamples(sourceFile("examples/bridge.dat"), {{2, 7}, std::nullopt}, 100.0);
  EXPECT_NE(beyond.error, "");
  EXPECT_TRUE(beyond.samples.empty());
  EXPECT_NE(readChannelSamples(sourceFile("examples/none.dat"), {{2}, std::nullopt}, 100.0).error, "");
  EXPECT_EQ(readChannelSamples(sourceFile("examples/bridge.dat"), {}, 100.0).error, "No channel is checked");
}

ChannelSamples samplesOf(std::vector<std::vector<double>> values, std::vector<ViewChannel> channels,
                         std::optional<std::size_t> reference, double frequency) {
  ChannelSamples samples;
  samples.samples = std::move(values);
  samples.channels = std::move(channels);
  samples.shown.assign(samples.channels.size(), true);
  samples.reference = reference;
  samples.frequency = frequency;
  return samples;
}

std::vector<double> whiteNoise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  std::vector<double> values(count);
  for (double& v : values) v = normal(random);
  return values;
}

TEST(ViewChannels, PsdTracesAreEachChannelsOwnEstimate) {
  const std::vector<std::vector<double>> columns = bridgeColumns();
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::analysis;
  for (std::size_t segment : {std::size_t{0}, std::size_t{128}}) {
    settings.segment = segment;
    const ViewTraces traces = channelTraces(
        samplesOf({columns[1], columns[2]}, {{2, "strain", "um/m"}, {3, "temperature", "degC"}}, std::nullopt, 100.0),
        settings);
    ASSERT_EQ(traces.error, "");
    ASSERT_EQ(traces.traces.size(), 2u);
    const SpectralOptions options = viewSpectralOptions(settings, 100.0);
    for (std::size_t c = 0; c < 2; ++c) {
      const std::vector<double>& values = columns[c + 1];
      const SpectralOutcome alone = segment == 0 ? periodogram(values.data(), values.size(), options)
                                                 : welch(values.data(), values.size(), options);
      ASSERT_TRUE(alone.result.has_value());
      EXPECT_EQ(traces.traces[c].values, alone.result->values) << c;
      EXPECT_EQ(traces.frequencies, alone.result->frequencies);
      // Marked as the loaded column's estimate marks them.
      const std::vector<Peak> peaks = findPeaks(*alone.result, 5);
      ASSERT_EQ(traces.traces[c].peaks.size(), peaks.size());
      for (std::size_t p = 0; p < peaks.size(); ++p) {
        EXPECT_EQ(traces.traces[c].peaks[p].frequency, peaks[p].frequency);
        EXPECT_EQ(traces.traces[c].peaks[p].value, peaks[p].value);
      }
    }
    // Units that differ go into the names.
    EXPECT_EQ(traces.traces[0].name, "strain [(um/m)^2/Hz]");
    EXPECT_EQ(traces.traces[1].name, "temperature [degC^2/Hz]");
    EXPECT_EQ(traces.valueUnit, "");
    EXPECT_EQ(traces.valueName, "PSD");
    EXPECT_TRUE(traces.power);
  }

  // One unit for all: on the axis, not in the names; the spectrum scaling's power.
  settings.scaling = Scaling::kSpectrum;
  const ViewTraces same = channelTraces(
      samplesOf({whiteNoise(512, 1), whiteNoise(512, 2)}, {{1, "left", "Pa"}, {2, "", "Pa"}}, std::nullopt, 48000.0),
      settings);
  ASSERT_EQ(same.traces.size(), 2u);
  EXPECT_EQ(same.traces[0].name, "left");
  EXPECT_EQ(same.traces[1].name, "column 2");
  EXPECT_EQ(same.valueUnit, "Pa^2");
  EXPECT_EQ(same.valueName, "Power");
}

TEST(ViewChannels, AReferenceReadButNotShownIsNoTrace) {
  ChannelSamples samples = samplesOf({whiteNoise(400, 3), whiteNoise(400, 4)}, {{2, "a", "V"}, {5, "b", "V"}}, 1, 10.0);
  samples.shown = {true, false};
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::analysis;
  const ViewTraces traces = channelTraces(samples, settings);
  ASSERT_EQ(traces.traces.size(), 1u);
  EXPECT_EQ(traces.traces[0].name, "a");
}

// White noise x through y[n] = g x[n - d]: H1 = g e^(-i 2 pi f d / fs), coherence 1
// (nearly: a segment's first d samples of y come from before it).
TEST(ViewChannels, H1AndCoherenceOfADelayedGainAgainstTheReference) {
  constexpr double fs = 1000.0;
  constexpr double gain = -2.5;
  constexpr std::size_t delay = 2;
  const std::vector<double> x = whiteNoise(1 << 15, 5);
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t n = delay; n < x.size(); ++n) y[n] = gain * x[n - delay];
  ViewAnalysis settings;
  settings.segment = 512;
  settings.estimate = ViewEstimate::h1;
  const ChannelSamples samples = samplesOf({y, x}, {{2, "acceleration", "m/s^2"}, {1, "force", "N"}}, 1, fs);
  const ViewTraces h1 = channelTraces(samples, settings);
  ASSERT_EQ(h1.error, "");
  ASSERT_EQ(h1.traces.size(), 1u);  // the reference is no trace of its own
  EXPECT_EQ(h1.traces[0].name, "acceleration");
  EXPECT_EQ(h1.valueName, "H1");
  EXPECT_EQ(h1.valueUnit, "(m/s^2)/N");
  EXPECT_EQ(h1.title, "H1 against force");
  ASSERT_EQ(h1.frequencies.size(), 257u);
  ASSERT_EQ(h1.traces[0].phase.size(), 257u);
  for (std::size_t k = 1; k + 1 < h1.frequencies.size(); ++k) {
    EXPECT_NEAR(h1.traces[0].values[k], 2.5, 2.5 * 0.03) << k;
    // The gain's sign is half a turn; the delay turns the phase back with frequency.
    double expected = 180.0 - 360.0 * h1.frequencies[k] * delay / fs;
    expected -= 360.0 * std::round(expected / 360.0);
    double difference = h1.traces[0].phase[k] - expected;
    difference -= 360.0 * std::round(difference / 360.0);
    EXPECT_NEAR(difference, 0.0, 2.0) << k;
    EXPECT_GT(h1.traces[0].phase[k], -180.0 - 1e-12);
    EXPECT_LE(h1.traces[0].phase[k], 180.0 + 1e-12);
  }

  settings.estimate = ViewEstimate::coherence;
  const ViewTraces coherent = channelTraces(samples, settings);
  ASSERT_EQ(coherent.traces.size(), 1u);
  EXPECT_EQ(coherent.valueName, "Coherence");
  EXPECT_EQ(coherent.valueUnit, "1");
  for (std::size_t k = 1; k + 1 < coherent.frequencies.size(); ++k) {
    EXPECT_GT(coherent.traces[0].values[k], 0.97) << k;
    EXPECT_LE(coherent.traces[0].values[k], 1.0 + 1e-12) << k;
  }

  // Against independent noise the coherence is small.
  const ViewTraces unrelated =
      channelTraces(samplesOf({whiteNoise(1 << 15, 6), x}, {{2, "b", "V"}, {1, "a", "V"}}, 1, fs), settings);
  ASSERT_EQ(unrelated.traces.size(), 1u);
  double mean = 0.0;
  for (double c : unrelated.traces[0].values) mean += c;
  EXPECT_LT(mean / static_cast<double>(unrelated.traces[0].values.size()), 0.05);
}

TEST(ViewChannels, EstimatesTheChannelsCannotHaveSaySo) {
  const ChannelSamples two = samplesOf({whiteNoise(256, 7), whiteNoise(256, 8)}, {{1, "", ""}, {2, "", ""}}, {}, 1.0);
  ViewAnalysis settings;
  for (ViewEstimate single : {ViewEstimate::legacy, ViewEstimate::accurate}) {
    settings.estimate = single;
    EXPECT_NE(channelTraces(two, settings).error, "");
  }
  settings.estimate = ViewEstimate::h1;
  const ViewTraces none = channelTraces(two, settings);
  EXPECT_EQ(none.error, "H1 and coherence need a reference channel");
  EXPECT_TRUE(none.traces.empty());
  // The reference alone: the core says why.
  settings.estimate = ViewEstimate::coherence;
  EXPECT_NE(channelTraces(samplesOf({whiteNoise(256, 9)}, {{1, "", ""}}, 0, 1.0), settings).error, "");
  // A read that failed passes its message on.
  ChannelSamples failed;
  failed.error = "line 3: column 2 is \"x\", not a number";
  EXPECT_EQ(channelTraces(failed, settings).error, failed.error);
}

TEST(ViewChannels, TheBodeFigureHoldsTheCoresH1) {
  const std::vector<double> x = whiteNoise(1 << 12, 10);
  std::vector<double> y(x.size());
  std::vector<double> z(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    y[n] = 0.5 * x[n];
    z[n] = -4.0 * x[n];
  }
  ViewAnalysis settings;
  settings.segment = 256;
  settings.estimate = ViewEstimate::h1;
  const ViewTraces traces =
      channelTraces(samplesOf({y, z, x}, {{2, "y", "V"}, {3, "z", "V"}, {1, "x", "V"}}, 2, 100.0), settings);
  ASSERT_EQ(traces.traces.size(), 2u);
  PlotSettings picture;
  picture.width = 900;
  picture.height = 600;
  const PlotFigure figure = channelsFigure(traces, picture);
  ASSERT_EQ(figure.panels.size(), 2u);
  EXPECT_EQ(figure.title, "H1 against x");
  ASSERT_EQ(figure.legend.entries.size(), 2u);
  EXPECT_EQ(figure.legend.entries[0].name, "y");
  EXPECT_EQ(figure.legend.entries[1].name, "z");
  // The magnitude panel in dB: 0.5 is -6.02 dB and 4 is 12.04 dB, both on the axis;
  // the phase panel from -180 to 180 degrees.
  const PlotAxis& magnitude = figure.panels[0].valueAxis;
  EXPECT_LT(magnitude.low, 20.0 * std::log10(0.5));
  EXPECT_GT(magnitude.high, 20.0 * std::log10(4.0));
  EXPECT_EQ(figure.panels[1].valueAxis.low, -180.0);
  EXPECT_EQ(figure.panels[1].valueAxis.high, 180.0);
  EXPECT_EQ(figure.panels[0].frequencyAxis.high, figure.panels[1].frequencyAxis.high);
  EXPECT_EQ(figure.panels[0].curves.size(), 2u);
  EXPECT_EQ(figure.panels[1].curves.size(), 2u);

  // The coherence on its fixed axis, the PSDs overlaid: a panel each, a legend entry a trace.
  settings.estimate = ViewEstimate::coherence;
  const PlotFigure coherence = channelsFigure(
      channelTraces(samplesOf({y, z, x}, {{2, "y", "V"}, {3, "z", "V"}, {1, "x", "V"}}, 2, 100.0), settings), picture);
  ASSERT_EQ(coherence.panels.size(), 1u);
  EXPECT_EQ(coherence.panels[0].valueAxis.low, 0.0);
  EXPECT_EQ(coherence.panels[0].valueAxis.high, 1.0);
  EXPECT_EQ(coherence.legend.entries.size(), 2u);

  // Nothing to draw: the reason is said in the plot.
  ViewTraces failed;
  failed.error = "No channel is checked";
  const PlotFigure empty = channelsFigure(failed, picture);
  ASSERT_FALSE(empty.panels.empty());
  EXPECT_EQ(empty.panels[0].note, "No channel is checked");
}

}  // namespace
}  // namespace tavelo::ui
