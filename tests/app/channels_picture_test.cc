#include "app/channels_picture.h"

#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

using namespace std::complex_literals;

// Four frequencies of a reference in N and two channels in m/s^2.
ChannelsResult threeChannels() {
  ChannelsResult result;
  result.common.frequencies = {0.0, 1.0, 2.0, 3.0};
  result.psd = {{4.0, 1.0, 2.0, 1.0}, {9.0, 4.0, 8.0, 2.0}, {1.0, 1.0, 1.0, 1.0}};
  result.parsevalIntegral = {1.0, 1.0, 1.0};
  result.parsevalMeanSquare = {1.0, 1.0, 1.0};
  result.reference = 0;
  result.csd = {{}, {6.0i, -2.0, 4.0, 1.0i}, {1.0, 0.5i, -0.5, 1.0}};
  return result;
}

ChannelsSource sourceOf(ChannelEstimates estimates) {
  ChannelsSource source;
  source.input.title = "Shaker";
  source.channels = {{2, "force", "N"}, {3, "tip", "m/s^2"}, {4, "middle", "m/s^2"}};
  source.reference = 0;
  source.estimates = estimates;
  return source;
}

std::vector<std::string> legendNames(const PlotFigure& figure) {
  std::vector<std::string> names;
  for (const PlotLegendEntry& entry : figure.legend.entries) names.push_back(entry.name);
  return names;
}

struct ViewCase {
  ChannelEstimates estimates;
  ChannelsView view;
};

// What one picture shows when several estimates are asked for: H1, else H2, else the
// coherence, else the cross densities, else the PSDs.
TEST(ChannelsPicture, TheFirstOfHOneHTwoCoherenceCsdPsd) {
  const ViewCase cases[] = {
      {{true, true, true, true, true}, ChannelsView::h1},
      {{.psd = true, .coherence = true, .h2 = true}, ChannelsView::h2},
      {{.psd = true, .csd = true, .coherence = true}, ChannelsView::coherence},
      {{.psd = true, .csd = true}, ChannelsView::csd},
      {{.psd = true}, ChannelsView::psd},
  };
  for (const ViewCase& c : cases) EXPECT_EQ(channelsView(c.estimates), c.view) << estimatesName(c.estimates);
}

TEST(ChannelsPicture, TransferFunctionIsABodePlotOfTheChannelsComparedWithTheReference) {
  const PlotFigure figure = channelsFigure(threeChannels(), sourceOf({.psd = true, .h1 = true}), PlotSettings{}, 0);
  ASSERT_EQ(figure.panels.size(), 2u);
  EXPECT_EQ(legendNames(figure), (std::vector<std::string>{"tip", "middle"}));
  EXPECT_EQ(figure.panels[1].valueAxis.low, -180.0);
  EXPECT_EQ(figure.panels[1].valueAxis.high, 180.0);
  EXPECT_NE(figure.panels[0].valueAxis.title.find("(m/s^2)/N"), std::string::npos) << figure.panels[0].valueAxis.title;
}

TEST(ChannelsPicture, CoherenceOnAnAxisFromZeroToOne) {
  const PlotFigure figure =
      channelsFigure(threeChannels(), sourceOf({.psd = true, .coherence = true}), PlotSettings{}, 0);
  ASSERT_EQ(figure.panels.size(), 1u);
  EXPECT_EQ(figure.panels[0].valueAxis.low, 0.0);
  EXPECT_EQ(figure.panels[0].valueAxis.high, 1.0);
  EXPECT_EQ(legendNames(figure), (std::vector<std::string>{"tip", "middle"}));
}

// The PSDs of every channel, the reference's too; units that differ go into the legend.
TEST(ChannelsPicture, PsdsOfEveryChannelNameTheirUnitsWhenTheyDiffer) {
  const PlotFigure figure = channelsFigure(threeChannels(), sourceOf({.psd = true}), PlotSettings{}, 0);
  ASSERT_EQ(figure.panels.size(), 1u);
  EXPECT_EQ(legendNames(figure),
            (std::vector<std::string>{"force [N^2/Hz]", "tip [(m/s^2)^2/Hz]", "middle [(m/s^2)^2/Hz]"}));
  EXPECT_EQ(figure.panels[0].curves.size(), 3u);
}

// Without a reference a picture of cross terms has nothing to show: the PSDs.
TEST(ChannelsPicture, WithoutAReferenceThePsds) {
  ChannelsSource source = sourceOf({.psd = true, .coherence = true});
  source.reference.reset();
  ChannelsResult result = threeChannels();
  result.reference.reset();
  result.csd = {{}, {}, {}};
  EXPECT_EQ(channelsFigure(result, source, PlotSettings{}, 0).legend.entries.size(), 3u);
}

}  // namespace
}  // namespace tavelo
