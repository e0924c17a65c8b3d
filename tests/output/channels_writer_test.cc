/*
 * Checks the file written for several channels: its description, the names row and the data rows
 * with auto and cross terms. A small result and a matching source are built by hand, formatted to
 * text, and split back into lines and numbers. The names row and the two data rows are the last
 * three lines, so tests find them by counting from the end, whatever the length of the
 * description. The source supplies names, units and the chosen estimates, while the result
 * supplies the values, so the two must agree on channels and reference.
 */
#include "output/channels_writer.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

using namespace std::complex_literals;

// Two frequencies of a reference in N and a channel in m/s^2, with values whose cross
// terms are easy to state by hand.
ChannelsResult twoChannels(Scaling scaling = Scaling::kDensity) {
  // The outer index of psd and csd is the channel, the inner one the frequency. The reference has
  // an empty csd entry, which keeps the indexes aligned. Both cross values satisfy |Pxy|^2 = Pxx
  // Pyy (36 = 4 * 9 and 4 = 1 * 4), so the coherence is 1 and H1 equals H2. The Parseval figures
  // are the sums over the bins, 4 + 1 and 9 + 4, at a spacing of 1 Hz.
  ChannelsResult result;
  result.common.frequencies = {0.0, 1.0};
  result.common.scaling = scaling;
  result.common.samplingFrequency = 2.0;
  result.psd = {{4.0, 1.0}, {9.0, 4.0}};
  result.parsevalIntegral = {5.0, 13.0};
  result.parsevalMeanSquare = {5.0, 13.0};
  result.reference = 0;
  result.csd = {{}, {6.0i, std::complex<double>(-2.0, 0.0)}};
  return result;
}

// The reference is an index from zero into channels, but the description counts from one and
// prints it as channel 1. The column numbers are printed as they stand here.
ChannelsSource sourceOf(ChannelEstimates estimates) {
  ChannelsSource source;
  source.input.inputPath = "shaker.csv";
  source.channels = {{2, "force", "N"}, {3, "accel", "m/s^2"}};
  source.reference = 0;
  source.estimates = estimates;
  return source;
}

constexpr ChannelEstimates kEvery{true, true, true, true, true};

// Keeps only lines that end in a newline; text after the last one is dropped. Lookups from the end
// therefore rely on the final row being terminated.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Meant for data rows, since a field without a number makes std::stod throw and quotes are not
// handled. At the last field end is npos, so the length end - at runs past the string and substr
// takes the rest.
std::vector<double> numbersOf(const std::string& row, char separator) {
  std::vector<double> numbers;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = row.find(separator, at);
    numbers.push_back(std::stod(row.substr(at, end - at)));
    if (end == std::string::npos) return numbers;
    at = end + 1;
  }
}

TEST(ChannelsWriter, NamesRowHasEachChannelsGroupInOrder) {
  const std::vector<std::string> lines =
      linesOf(formatChannelsAnalysis(sourceOf(kEvery), twoChannels(), AnalysisFormat::kCsv));
  // The index size() - 3 is unsigned and would wrap round to a huge value if there were fewer than
  // three lines.
  ASSERT_EQ(lines.size() > 3, true);
  EXPECT_EQ(lines[lines.size() - 3],
            "frequency [Hz],psd force [N^2/Hz],psd_db force [dB(N^2/Hz)],psd accel [(m/s^2)^2/Hz],"
            "psd_db accel [dB((m/s^2)^2/Hz)],csd_mag accel [N\xC2\xB7(m/s^2)/Hz],csd_phase accel [deg],"
            "csd_re accel [N\xC2\xB7(m/s^2)/Hz],csd_im accel [N\xC2\xB7(m/s^2)/Hz],coherence accel [1],"
            "h1_mag accel [(m/s^2)/N],h1_db accel [dB((m/s^2)/N)],h1_phase accel [deg],h2_mag accel [(m/s^2)/N],"
            "h2_db accel [dB((m/s^2)/N)],h2_phase accel [deg]");
}

TEST(ChannelsWriter, SpectrumScalingDropsThePerHertz) {
  // The expected row has nine columns: the frequency, two for each channel's power and four for
  // the cross spectrum. Estimates not named in the initialiser add none.
  const std::vector<std::string> lines = linesOf(formatChannelsAnalysis(
      sourceOf({.psd = true, .csd = true}), twoChannels(Scaling::kSpectrum), AnalysisFormat::kTsv));
  EXPECT_EQ(lines[lines.size() - 3],
            "frequency [Hz]\tpower force [N^2]\tpower_db force [dB(N^2)]\tpower accel [(m/s^2)^2]\t"
            "power_db accel [dB((m/s^2)^2)]\tcsd_mag accel [N\xC2\xB7(m/s^2)]\tcsd_phase accel [deg]\t"
            "csd_re accel [N\xC2\xB7(m/s^2)]\tcsd_im accel [N\xC2\xB7(m/s^2)]");
}

TEST(ChannelsWriter, RowsHoldTheCrossTermsByTheirDefinitions) {
  const std::vector<std::string> lines =
      linesOf(formatChannelsAnalysis(sourceOf(kEvery), twoChannels(), AnalysisFormat::kCsv));
  const std::vector<double> first = numbersOf(lines[lines.size() - 2], ',');
  const std::vector<double> second = numbersOf(lines[lines.size() - 1], ',');
  // Fatal, as the loop below indexes 16 columns: the frequency, two per PSD, four for the cross
  // spectrum, one for the coherence and three for each of H1 and H2.
  ASSERT_EQ(first.size(), 16u);
  ASSERT_EQ(second.size(), 16u);
  // Pxy = 6i: magnitude 6, phase 90 degrees; coherence 36 / (4 * 9) = 1; H1 = 6i / 4 and
  // H2 = 9 / conj(6i) = 1.5i.
  const std::vector<double> expectedFirst = {
      0,  4,   10 * std::log10(4.0), 9, 10 * std::log10(9.0), 6, 90, 0, 6, 1, 1.5, 20 * std::log10(1.5),
      90, 1.5, 20 * std::log10(1.5), 90};
  // Pxy = -2: phase 180; coherence 4 / (1 * 4) = 1; H1 = -2 / 1, H2 = 4 / -2.
  const std::vector<double> expectedSecond = {
      1, 1, 0, 4, 10 * std::log10(4.0), 2, 180, -2, 0, 1, 2, 20 * std::log10(2.0), 180, 2, 20 * std::log10(2.0), 180};
  // The dB of H1 and H2 use 20 log10 because these are ratios of amplitudes, while the PSD columns
  // hold powers and use 10 log10.
  for (std::size_t i = 0; i < 16; ++i) {
    // A phase of 180 degrees may read -180: the sign of a zero imaginary part decides.
    const bool phase = i == 6 || i == 12 || i == 15;
    // The remainder takes out whole turns: a phase of -180 against an expected 180 differs by
    // -360, which reduces to 0. Other columns are compared directly.
    EXPECT_NEAR(phase ? std::remainder(first[i] - expectedFirst[i], 360.0) : first[i] - expectedFirst[i], 0, 1e-12)
        << "column " << i;
    EXPECT_NEAR(phase ? std::remainder(second[i] - expectedSecond[i], 360.0) : second[i] - expectedSecond[i], 0, 1e-12)
        << "column " << i;
  }
}

TEST(ChannelsWriter, DescriptionNamesEveryChannelAndTheReference) {
  ChannelsSource source = sourceOf({.psd = true, .h1 = true});
  // With no name, the description line leaves out the name part and the headings fall back on the
  // column number, 4, not on the channel's position, 2.
  source.channels[1] = {4, "", ""};
  const std::string text = formatChannelsAnalysis(source, twoChannels(), AnalysisFormat::kCsv);
  // Each entry is searched for separately, so their order is not checked. The Parseval entries
  // stop partway through their lines, and their unit has no /Hz because a density integrated over
  // frequency is a power.
  for (const char* line : {"# input: shaker.csv\n", "# channels: 2\n", "# channel 1: column 2, name force, unit N\n",
                           "# channel 2: column 4, unit unit\n", "# reference: channel 1\n", "# estimates: psd,h1\n",
                           "# parseval force [N^2]: 5 integral of the density vs 5 mean square",
                           "# parseval column 4 [unit^2]: 13 integral"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // A channel without a name is "column N" in its headings, its unit "unit".
  EXPECT_NE(text.find(",psd column 4 [unit^2/Hz],psd_db column 4 [dB(unit^2/Hz)],h1_mag column 4 [unit/N],"),
            std::string::npos)
      << text;
}

TEST(ChannelsWriter, WithoutAReferenceOnlyThePsds) {
  ChannelsSource source = sourceOf({});
  // The reference is cleared in both the source and the result, and csd keeps one empty entry per
  // channel, so the two still describe the same channels.
  source.reference.reset();
  ChannelsResult result = twoChannels();
  result.reference.reset();
  result.csd = {{}, {}};
  const std::string text = formatChannelsAnalysis(source, result, AnalysisFormat::kCsv);
  EXPECT_NE(text.find("# reference: none\n# estimates: psd\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nfrequency [Hz],psd force [N^2/Hz],psd_db force [dB(N^2/Hz)],psd accel [(m/s^2)^2/Hz],"
                      "psd_db accel [dB((m/s^2)^2/Hz)]\n0,4,"),
            std::string::npos)
      << text;
}

TEST(ChannelsWriter, AHeadingWithTheSeparatorIsQuoted) {
  ChannelsSource source = sourceOf({});
  // Both headings of this channel contain the comma and are quoted whole, with the unit inside the
  // quotes.
  source.channels[1].name = "acc, x";
  const std::string text = formatChannelsAnalysis(source, twoChannels(), AnalysisFormat::kCsv);
  EXPECT_NE(text.find(",\"psd acc, x [(m/s^2)^2/Hz]\",\"psd_db acc, x [dB((m/s^2)^2/Hz)]\"\n"), std::string::npos)
      << text;
}

TEST(ChannelsWriter, ARefusingSinkStopsTheFile) {
  int pieces = 0;
  EXPECT_FALSE(writeChannelsAnalysis(sourceOf(kEvery), twoChannels(), AnalysisFormat::kCsv, [&](std::string_view) {
    ++pieces;
    return false;
  }));
  // One call means that the writer gave up at the first refusal and offered the sink nothing more.
  EXPECT_EQ(pieces, 1);
}

TEST(ChannelsWriter, CrossUnits) {
  // \xC2\xB7 is the UTF-8 middle dot. The literal is split before the A because A is a hex digit
  // and would otherwise be read as part of the escape.
  EXPECT_EQ(productUnit("V", "A"),
            "V\xC2\xB7"
            "A");
  // Units that contain a space or a slash are put in brackets, which keeps the product
  // unambiguous; plain ones such as V and A stay bare.
  EXPECT_EQ(productUnit("N m", "m/s^2"), "(N m)\xC2\xB7(m/s^2)");
  EXPECT_EQ(quotientUnit("A", "V"), "A/V");
  // The first argument is the numerator, so a response is given as channel unit over reference
  // unit.
  EXPECT_EQ(quotientUnit("m/s^2", "N"), "(m/s^2)/N");
}

}  // namespace
}  // namespace tavelo
