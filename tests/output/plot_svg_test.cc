// The SVG of a plot: a well-formed document (checked by an XML parser) whatever the texts
// of the file header hold, the titles with the file's units, XML escaping, the elements,
// numbers and colours the canvas writes, the geometry of a whole plot, and the safe write.

#include "output/plot_svg.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/plot_drawing.h"
#include "output/svg_canvas.h"
#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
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
    testing::Values(
        EscapeCase{"Plain", "strain [um/m]", "strain [um/m]"},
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
        EscapeCase{"ControlsDroppedTabIsBlank", std::string("a\x01\tb\x7f", 5) + std::string(1, '\0'), "a b"},
        EscapeCase{"LineBreaksDropped", "a\r\nb\n", "ab"},
        EscapeCase{"C1ControlsDropped",
                   "a\xC2\x80\xC2\x85\xC2\x9F"
                   "b",
                   "ab"},
        EscapeCase{"AboveC1Kept", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
        EscapeCase{"NoncharacterFFFEReplacedOnce",
                   "a\xEF\xBF\xBE"
                   "b",
                   "a\xEF\xBF\xBD"
                   "b"},
        EscapeCase{"NoncharacterFFFFReplacedOnce", "\xEF\xBF\xBF", "\xEF\xBF\xBD"},
        EscapeCase{"NoncharactersFDD0ToFDEFReplaced", "\xEF\xB7\x90\xEF\xB7\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"NextToNoncharactersKept", "\xEF\xB7\x8F\xEF\xB7\xB0\xEF\xBF\xBD",
                   "\xEF\xB7\x8F\xEF\xB7\xB0\xEF\xBF\xBD"},
        EscapeCase{"NoncharacterOfPlaneOneReplaced", "\xF0\x9F\xBF\xBE\xF0\x9F\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"NoncharacterOfLastPlaneReplaced", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD"},
        EscapeCase{"LastCharacterKept", "\xF4\x8F\xBF\xBD", "\xF4\x8F\xBF\xBD"},
        EscapeCase{"BeyondTheLastCharacterReplaced", "\xF4\x90\x80\x80",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    test::RowName{});

// An XML parser to check the documents with: Python's (expat) where the machine has one,
// else xmllint; empty when neither is installed.
std::vector<std::string> xmlParser() {
  if (::access("/usr/bin/python3", X_OK) == 0)
    return {"/usr/bin/python3", "-c", "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])"};
  if (::access("/usr/bin/xmllint", X_OK) == 0) return {"/usr/bin/xmllint", "--noout"};
  return {};
}

// The parser's exit status for the file: 0 when it is well-formed XML.
int parseStatus(const std::vector<std::string>& parser, const std::string& path) {
  std::vector<std::string> arguments(parser.begin() + 1, parser.end());
  arguments.push_back(path);
  return test::runProgram(parser.front(), arguments).exitStatus;
}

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

TEST(PlotSvg, IsWellFormedAndCarriesTheUnits) {
  const std::vector<std::string> parser = xmlParser();
  if (parser.empty()) GTEST_SKIP() << "no XML parser (python3 or xmllint) on this machine";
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
      EXPECT_EQ(parseStatus(parser, path), 0) << decibels << logarithmic;
      const std::string svg = test::readFile(path).bytes;
      EXPECT_NE(svg.find(">Frequency [Hz]</text>"), std::string::npos);
      EXPECT_NE(svg.find(decibels ? ">Magnitude [dB m/s^2]</text>" : ">Magnitude [m/s^2]</text>"), std::string::npos);
      EXPECT_NE(svg.find(">Gearbox &lt;A&amp;B&gt; &quot;run 2&quot; at 25 \xEF\xBF\xBD"
                         "C</text>"),
                std::string::npos);
      // The peak's frequency to the tenth of a hertz below the bins' 0.98 Hz spacing, and
      // its value, in the peaks' red.
      EXPECT_NE(svg.find("fill=\"#d21e1e\">58.6 Hz"), std::string::npos);
      EXPECT_NE(svg.find(decibels ? "9.542 dB m/s^2</text>" : "3 m/s^2</text>"), std::string::npos);
      EXPECT_NE(svg.find("<polyline"), std::string::npos);
      EXPECT_NE(svg.find("width=\"1200\" height=\"700\""), std::string::npos);
    }
  }
}

// Every byte, and the characters XML has no place for, in the title, the unit and a
// peak's unit: the document stays well-formed.
TEST(PlotSvg, IsWellFormedWhateverTheTextsHold) {
  const std::vector<std::string> parser = xmlParser();
  if (parser.empty()) GTEST_SKIP() << "no XML parser (python3 or xmllint) on this machine";
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  const std::vector<std::string> texts = {
      everyByte,
      "\xEF\xBF\xBE",  // U+FFFE
      "\xEF\xBF\xBF",  // U+FFFF
      "a\xEF\xBF\xBE"
      "b\xEF\xBF\xBF"
      "c",                                             // among text
      "\xED\xA0\x80\xED\xBF\xBF",                      // surrogates
      "\xEF\xB7\x90\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF",  // other noncharacters
      "\xC2\x80\xC2\x9F\x1B[31m",                      // C1 controls, an escape sequence
      "]]><!--&#0;&#xFFFE;<![CDATA[",                  // markup that must stay text
  };
  const test::TempDir dir;
  const Owned o = tone();
  const std::vector<PlotPeak> peaks = {{o.frequencies[60], 3.0}};
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string path = dir.file("plot" + std::to_string(k) + ".svg");
    ASSERT_EQ(writePlotSvg(path, spectrumOf(o, texts[k], texts[k]), PlotSettings{}, peaks), OutputFile::Status::ok);
    EXPECT_EQ(parseStatus(parser, path), 0) << k;
  }
}

// A few drawing calls and the exact document they give: element forms, attributes,
// colours in hexadecimal, numbers with at most two decimals, the clip groups.
TEST(SvgCanvas, WritesEachElementExactly) {
  SvgCanvas canvas(320, 200);
  canvas.fillRectangle({0, 0, 320, 200}, {255, 255, 255});
  canvas.strokeRectangle({10.5, 20.25, 100, 50.125}, {{1, 171, 255}, 1.5, false});
  canvas.line({1, 2}, {3.333, -4.5}, {{0, 0, 0}, 1, true});
  const std::vector<PlotPoint> two = {{0, 0}, {1, 1}};
  const std::vector<PlotPoint> three = {{5, 6}, {7, 8.005}, {9.994, 10}};
  canvas.polyline(std::span(two).first(1), {{20, 80, 200}, 1, false});  // one point: nothing
  canvas.fillPolygon(two, {210, 30, 30});                               // two points: nothing
  canvas.beginClip({84, 16, 200.5, 100});
  canvas.polyline(three, {{20, 80, 200}, 1, false});
  canvas.endClip();
  canvas.endClip();  // no clip open: nothing
  canvas.fillPolygon(three, {210, 30, 30});
  canvas.text({10, 20}, "start", TextAnchor::start, {30, 30, 30}, false);
  canvas.text({10, 20}, "middle", TextAnchor::middle, {30, 30, 30}, false);
  canvas.text({10, 20}, "end", TextAnchor::end, {30, 30, 30}, false);
  canvas.text({16, 334.5}, "Magnitude [V]", TextAnchor::middle, {30, 30, 30}, true);
  canvas.text({1, 1}, "", TextAnchor::start, {30, 30, 30}, false);  // empty: nothing
  canvas.beginClip({0, 0, 10, 10});
  canvas.beginClip({1, 1, 5, 5});  // closes the first group
  canvas.line({0, 0}, {1, 1}, {{80, 80, 80}, 1, false});
  EXPECT_EQ(canvas.document(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"320\" height=\"200\" "
            "viewBox=\"0 0 320 200\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n"
            "<rect x=\"0\" y=\"0\" width=\"320\" height=\"200\" fill=\"#ffffff\"/>\n"
            "<rect x=\"10.5\" y=\"20.25\" width=\"100\" height=\"50.13\" fill=\"none\" stroke=\"#01abff\" "
            "stroke-width=\"1.5\"/>\n"
            "<line x1=\"1\" y1=\"2\" x2=\"3.33\" y2=\"-4.5\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" "
            "stroke-dasharray=\"4 3\"/>\n"
            "<clipPath id=\"clip1\"><rect x=\"84\" y=\"16\" width=\"200.5\" height=\"100\"/></clipPath>\n"
            "<g clip-path=\"url(#clip1)\">\n"
            "<polyline points=\"5,6 7,8.01 9.99,10\" fill=\"none\" stroke=\"#1450c8\" stroke-width=\"1\" "
            "stroke-linejoin=\"round\"/>\n"
            "</g>\n"
            "<polygon points=\"5,6 7,8.01 9.99,10\" fill=\"#d21e1e\"/>\n"
            "<text x=\"10\" y=\"20\" fill=\"#1e1e1e\">start</text>\n"
            "<text x=\"10\" y=\"20\" text-anchor=\"middle\" fill=\"#1e1e1e\">middle</text>\n"
            "<text x=\"10\" y=\"20\" text-anchor=\"end\" fill=\"#1e1e1e\">end</text>\n"
            "<text x=\"16\" y=\"334.5\" text-anchor=\"middle\" fill=\"#1e1e1e\" "
            "transform=\"rotate(-90 16 334.5)\">Magnitude [V]</text>\n"
            "<clipPath id=\"clip2\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></clipPath>\n"
            "<g clip-path=\"url(#clip2)\">\n"
            "</g>\n"
            "<clipPath id=\"clip3\"><rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/></clipPath>\n"
            "<g clip-path=\"url(#clip3)\">\n"
            "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" fill=\"none\" stroke=\"#505050\" stroke-width=\"1\"/>\n"
            "</g>\n"
            "</svg>\n");
}

struct NumberCase {
  const char* name;
  double value;
  const char* text;
};

class SvgNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(SvgNumbers, HaveTwoDecimalsAtMostAndNoTrailingZeros) {
  SvgCanvas canvas(10, 10);
  canvas.line({GetParam().value, 0}, {0, 0}, {});
  const std::string svg = canvas.document();
  const std::string expected = std::string("<line x1=\"") + GetParam().text + "\" y1=\"0\"";
  EXPECT_NE(svg.find(expected), std::string::npos) << svg;
}

INSTANTIATE_TEST_SUITE_P(
    Values, SvgNumbers,
    testing::Values(NumberCase{"Zero", 0.0, "0"}, NumberCase{"Whole", 12.0, "12"},
                    NumberCase{"OneDecimal", 12.5, "12.5"}, NumberCase{"Tenth", 0.1, "0.1"},
                    NumberCase{"Hundredth", 0.05, "0.05"}, NumberCase{"RoundedToHundredths", 1234.5678, "1234.57"},
                    NumberCase{"HalfRoundsAway", 86.125, "86.13"}, NumberCase{"RoundsToWhole", 99.999, "100"},
                    NumberCase{"Negative", -3.5, "-3.5"}, NumberCase{"NegativeRounded", -0.006, "-0.01"},
                    NumberCase{"TinyIsZero", 0.004, "0"}, NumberCase{"TinyNegativeIsZeroWithoutSign", -0.004, "0"},
                    NumberCase{"NegativeZeroWithoutSign", -0.0, "0"}, NumberCase{"Large", 1e6, "1000000"},
                    NumberCase{"NotANumberIsZero", NAN, "0"}, NumberCase{"InfinityIsZero", INFINITY, "0"}),
    test::RowName{});

// The lines of `svg` that start with `prefix`, in order.
std::vector<std::string> linesStartingWith(const std::string& svg, const std::string& prefix) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < svg.size();) {
    const std::size_t end = svg.find('\n', at);
    const std::string line = svg.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    at = end == std::string::npos ? svg.size() : end + 1;
  }
  return lines;
}

// A ramp from 0 to 15.5 over 0 to 50 Hz in the default 1200 x 700 picture: the area is
// x 84 to 1172 and y 16 to 652, the frequency axis steps by 5 Hz, the value axis by 2 up
// to 16. Every position and colour below is worked out from those numbers.
TEST(PlotSvg, GeometryOfAWholePlot) {
  Owned o;
  for (int i = 0; i <= 512; ++i) {
    o.frequencies.push_back(i * (50.0 / 512));
    o.values.push_back(i * (15.5 / 512));
  }
  const std::vector<PlotPeak> peaks = {{25.0, 8.0}};
  const std::string svg = plotSvg(buildPlot(spectrumOf(o, "", "V"), PlotSettings{}, peaks));

  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  const std::vector<std::string> rects = linesStartingWith(svg, "<rect");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], "<rect x=\"0\" y=\"0\" width=\"1200\" height=\"700\" fill=\"#ffffff\"/>");
  // The frame on the pixel centres of the area's edges.
  EXPECT_EQ(rects[1],
            "<rect x=\"84.5\" y=\"16.5\" width=\"1088\" height=\"636\" fill=\"none\" stroke=\"#505050\" "
            "stroke-width=\"1\"/>");
  EXPECT_EQ(linesStartingWith(svg, "<clipPath"),
            std::vector<std::string>{
                "<clipPath id=\"clip1\"><rect x=\"84\" y=\"16\" width=\"1088\" height=\"636\"/></clipPath>"});

  // 11 frequency ticks and 9 value ticks, each a dashed grid line and a solid tick.
  const std::vector<std::string> lines = linesStartingWith(svg, "<line");
  ASSERT_EQ(lines.size(), 2u * 11 + 2u * 9);
  const std::string grid = " fill=\"none\" stroke=\"#d7d7d7\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>";
  const std::string tick = " fill=\"none\" stroke=\"#505050\" stroke-width=\"1\"/>";
  EXPECT_EQ(lines[0], "<line x1=\"84.5\" y1=\"16\" x2=\"84.5\" y2=\"652\"" + grid);
  EXPECT_EQ(lines[1], "<line x1=\"84.5\" y1=\"652.5\" x2=\"84.5\" y2=\"657.5\"" + tick);
  EXPECT_EQ(lines[2], "<line x1=\"192.5\" y1=\"16\" x2=\"192.5\" y2=\"652\"" + grid);          // 5 Hz at 192.8
  EXPECT_EQ(lines[21], "<line x1=\"1172.5\" y1=\"652.5\" x2=\"1172.5\" y2=\"657.5\"" + tick);  // 50 Hz at 1172
  EXPECT_EQ(lines[22], "<line x1=\"84\" y1=\"652.5\" x2=\"1172\" y2=\"652.5\"" + grid);
  EXPECT_EQ(lines[23], "<line x1=\"79.5\" y1=\"652.5\" x2=\"84.5\" y2=\"652.5\"" + tick);
  EXPECT_EQ(lines[24], "<line x1=\"84\" y1=\"572.5\" x2=\"1172\" y2=\"572.5\"" + grid);  // 2 at 572.5
  EXPECT_EQ(lines[39], "<line x1=\"79.5\" y1=\"16.5\" x2=\"84.5\" y2=\"16.5\"" + tick);  // 16 at the top

  const std::vector<std::string> texts = linesStartingWith(svg, "<text");
  ASSERT_EQ(texts.size(), 11u + 1 + 9 + 1 + 2);
  const std::string ink = " fill=\"#1e1e1e\">";
  EXPECT_EQ(texts[0], "<text x=\"84.5\" y=\"670\" text-anchor=\"middle\"" + ink + "0 Hz</text>");
  EXPECT_EQ(texts[10], "<text x=\"1172.5\" y=\"670\" text-anchor=\"middle\"" + ink + "50 Hz</text>");
  EXPECT_EQ(texts[11], "<text x=\"628\" y=\"692\" text-anchor=\"middle\"" + ink + "Frequency [Hz]</text>");
  EXPECT_EQ(texts[12], "<text x=\"76\" y=\"656.5\" text-anchor=\"end\"" + ink + "0</text>");
  EXPECT_EQ(texts[20], "<text x=\"76\" y=\"20.5\" text-anchor=\"end\"" + ink + "16</text>");
  // The value axis's title reads upwards, turned about its own anchor, the only text turned.
  EXPECT_EQ(texts[21],
            "<text x=\"16\" y=\"334\" text-anchor=\"middle\" fill=\"#1e1e1e\" "
            "transform=\"rotate(-90 16 334)\">Magnitude [V]</text>");
  EXPECT_EQ(svg.find("rotate("), svg.rfind("rotate("));
  // The marker's tip 2 pixels above the curve as drawn (7.75 at 25 Hz: y 343.94), the
  // triangle 10 high; the label 3 pixels above it, two lines of 12.72 pixels and a pad of
  // 2.4 around them: its box from 298.7 to 328.94, the value's baseline at 310.7, the
  // frequency's a line below, in the peaks' red. The peak's value is its own (8 V).
  EXPECT_EQ(texts[22], "<text x=\"628\" y=\"310.7\" text-anchor=\"middle\" fill=\"#d21e1e\">8 V</text>");
  EXPECT_EQ(texts[23], "<text x=\"628\" y=\"323.42\" text-anchor=\"middle\" fill=\"#d21e1e\">25 Hz</text>");
  EXPECT_EQ(linesStartingWith(svg, "<polygon"),
            std::vector<std::string>{"<polygon points=\"628,341.94 623,331.94 633,331.94\" fill=\"#d21e1e\"/>"});

  // The curve, every point of it (fewer points than columns), inside the clip group.
  const std::vector<std::string> curves = linesStartingWith(svg, "<polyline");
  ASSERT_EQ(curves.size(), 1u);
  const std::string& curve = curves[0];
  EXPECT_EQ(curve.rfind("<polyline points=\"84,652 86.13,650.8 88.25,649.59 ", 0), 0u) << curve.substr(0, 80);
  EXPECT_TRUE(curve.ends_with(
      " 1169.88,37.08 1172,35.88\" fill=\"none\" stroke=\"#1450c8\" stroke-width=\"1\" stroke-linejoin=\"round\"/>"))
      << curve.substr(curve.size() - 120);
  EXPECT_EQ(std::count(curve.begin(), curve.end(), ','), 513);
  const std::size_t group = svg.find("<g clip-path=\"url(#clip1)\">\n<polyline ");
  ASSERT_NE(group, std::string::npos);
  EXPECT_EQ(svg.find("</g>\n", group), svg.find("\n", svg.find("<polyline")) + 1);
  // Drawn in order: background, grid and labels, the curve, the frame, the peaks.
  EXPECT_LT(svg.find("<polyline"), svg.find(rects[1]));
  EXPECT_LT(svg.find(rects[1]), svg.find("<polygon"));
}

// A logarithmic frequency axis over one decade labels 1, 2 and 5 of it and its end, in
// the picture as on the axis; the ends need not be powers of ten.
TEST(PlotSvg, OneDecadeOnALogarithmicAxis) {
  for (const double low : {10.0, 5.0}) {
    Owned o;
    for (int i = 0; i <= 90; ++i) {
      o.frequencies.push_back(low + i * (9.0 * low / 90));
      o.values.push_back(1.0);
    }
    PlotSettings settings;
    settings.logFrequency = true;
    const std::string svg = plotSvg(buildPlot(spectrumOf(o, "", "V"), settings));
    std::string labels;
    for (const std::string& line : linesStartingWith(svg, "<text")) {
      if (line.find(" Hz</text>") == std::string::npos) continue;
      const std::size_t text = line.find('>') + 1;
      labels += (labels.empty() ? "" : "|") + line.substr(text, line.find('<', text) - text);
    }
    EXPECT_EQ(labels, low == 10.0 ? "10 Hz|20 Hz|50 Hz|100 Hz" : "5 Hz|10 Hz|20 Hz|50 Hz");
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
