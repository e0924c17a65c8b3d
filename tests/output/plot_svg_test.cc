// The SVG of a plot: a well-formed document (checked by xmllint) whatever the texts of the
// file header hold, the titles with the file's units, XML escaping, and the safe write.

#include "output/plot_svg.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/svg_canvas.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

class XmlEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscape, LeavesOnlyWellFormedText) { EXPECT_EQ(escapeXml(GetParam().text), GetParam().escaped); }

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscape,
    testing::Values(EscapeCase{"Plain", "strain [um/m]", "strain [um/m]"},
                    EscapeCase{"MarkupCharacters", "a<b & c>\"d'", "a&lt;b &amp; c&gt;&quot;d&apos;"},
                    EscapeCase{"Utf8Kept", "\xC2\xB5m/m \xE2\x82\xAC", "\xC2\xB5m/m \xE2\x82\xAC"},
                    EscapeCase{"Latin1ByteReplaced",
                               "25 \xB0"
                               "C",
                               "25 \xEF\xBF\xBD"
                               "C"},
                    EscapeCase{"CutSequenceReplaced", "x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"OverlongReplaced", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"SurrogateReplaced", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"ControlsDroppedTabIsBlank", std::string("a\x01\tb\x7f", 5) + std::string(1, '\0'),
                               "a b"}),
    test::RowName{});

struct Owned {
  std::vector<double> frequencies;
  std::vector<double> values;
};

Owned tone() {
  Owned o;
  for (int i = 0; i <= 512; ++i) {
    o.frequencies.push_back(i * (1000.0 / 1024));
    o.values.push_back(i == 60 ? 3.0 : 0.01 + 0.001 * (i % 7));
  }
  return o;
}

PlotSpectrum spectrumOf(const Owned& o, std::string title, std::string unit) {
  PlotSpectrum s;
  s.frequencies = o.frequencies;
  s.values = o.values;
  s.title = std::move(title);
  s.valueUnit = std::move(unit);
  return s;
}

int xmllint(const std::string& path) { return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()); }

TEST(PlotSvg, IsWellFormedAndCarriesTheUnits) {
  const test::TempDir dir;
  const Owned o = tone();
  // A header as an old file may have it: markup characters and a Latin-1 degree sign.
  const PlotSpectrum spectrum = spectrumOf(o,
                                           "Gearbox <A&B> \"run 2\" at 25 \xB0"
                                           "C",
                                           "m/s^2");
  const std::vector<PlotPeak> peaks = {{o.frequencies[60], 3.0}};
  for (const bool decibels : {false, true}) {
    for (const bool logarithmic : {false, true}) {
      PlotSettings settings;
      settings.decibels = decibels;
      settings.logFrequency = logarithmic;
      const std::string path = dir.file("plot.svg");
      ASSERT_EQ(writePlotSvg(path, spectrum, settings, peaks), OutputFile::Status::ok);
      EXPECT_EQ(xmllint(path), 0) << decibels << logarithmic;
      const std::string svg = test::readFile(path).bytes;
      EXPECT_NE(svg.find(">Frequency [Hz]</text>"), std::string::npos);
      EXPECT_NE(svg.find(decibels ? ">Magnitude [dB m/s^2]</text>" : ">Magnitude [m/s^2]</text>"), std::string::npos);
      EXPECT_NE(svg.find(">Gearbox &lt;A&amp;B&gt; &quot;run 2&quot; at 25 \xEF\xBF\xBD"
                         "C</text>"),
                std::string::npos);
      // The peak is the highest point: its labels stand on one line beside it.
      EXPECT_NE(svg.find(decibels ? ">58.59 Hz, 9.542 dB m/s^2</text>" : ">58.59 Hz, 3 m/s^2</text>"),
                std::string::npos);
      EXPECT_NE(svg.find("<polyline"), std::string::npos);
      EXPECT_NE(svg.find("width=\"1200\" height=\"700\""), std::string::npos);
    }
  }
}

TEST(PlotSvg, TheCurveIsClippedToTheArea) {
  const Owned o = tone();
  PlotSettings settings;
  settings.frequencyRange = PlotRange{50, 70};
  settings.valueRange = PlotRange{0, 1};  // the peak of 3 goes far above
  const Plot plot = buildPlot(spectrumOf(o, "", "V"), settings);
  const std::string svg = plotSvg(plot);
  const std::size_t clip = svg.find("<clipPath");
  const std::size_t curve = svg.find("<polyline");
  ASSERT_NE(clip, std::string::npos);
  ASSERT_NE(curve, std::string::npos);
  EXPECT_LT(clip, curve);
  EXPECT_LT(curve, svg.find("</g>", clip));
}

TEST(PlotSvg, AFolderThatIsMissingCannotBeOpened) {
  const test::TempDir dir;
  const Owned o = tone();
  const std::string path = dir.file("missing/plot.svg");
  EXPECT_EQ(writePlotSvg(path, spectrumOf(o, "", "V"), PlotSettings{}, {}), OutputFile::Status::openFailed);
  EXPECT_FALSE(test::readFile(path).exists);
}

}  // namespace
}  // namespace tavelo
