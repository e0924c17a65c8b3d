/*
 * Pins the text that formatAnalysis, writeAnalysis and formatPeaks produce from a spectral result.
 * One small result and one source description, built by hand, feed most tests, which change single
 * fields and look for the lines affected. The full CSV text is compared once; a long random result
 * is parsed back to show that no number loses precision. The tables at the end cover how a unit is
 * squared and how the column headings are quoted.
 */
#include "output/analysis_writer.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// The numbers fit together as a real run's would: 1000 Hz over a transform length of 4 gives bins
// 250 Hz apart and 4 / 2 + 1 = 3 of them, and 20 samples in segments of 4 overlapping by 2 give
// (20 - 4) / 2 + 1 = 9 segments. The values are picked for their decibels instead: 0 gives -inf,
// 0.1 gives -10, and 1.5e-300 a very small but finite level.
SpectralResult smallResult(Scaling scaling) {
  SpectralResult r;
  r.frequencies = {0.0, 250.0, 500.0};
  r.values = {0.0, 0.1, 1.5e-300};
  r.welch = true;
  r.samplingFrequency = 1000.0;
  r.window = WindowSpec{WindowKind::kKaiser, 8.6};
  r.detrend = Detrend::kLinear;
  r.scaling = scaling;
  r.average = Average::kMedian;
  r.segmentLength = 4;
  r.overlap = 2;
  r.segments = 9;
  r.nfft = 4;
  r.samplesUsed = 20;
  r.resolution = 250.0;
  r.noiseBandwidth = 1.0 / 3.0;
  r.parsevalIntegral = 0.25;
  // Differs slightly from the integral, so the expected text shows which figure is printed where
  // and that the tenth decimal survives.
  r.parsevalMeanSquare = 0.2500000001;
  return r;
}

AnalysisSource source() {
  AnalysisSource s;
  s.inputPath = "data/run 7.dat";
  s.column = 2;
  s.columnName = "Accel";
  s.unit = "m/s^2";
  // The line break would split the title's header line in two; CR and LF each become a blank,
  // hence the two blanks in the expected "Bench  test".
  s.title = "Bench\r\ntest";
  return s;
}

TEST(AnalysisWriter, WholeCsvFile) {
  const std::string text = formatAnalysis(source(), smallResult(Scaling::kDensity), AnalysisFormat::kCsv);
  EXPECT_EQ(text,
            "# tool: Tavelo 1.01\n"
            "# input: data/run 7.dat\n"
            "# column: 2\n"
            "# column name: Accel\n"
            "# unit: m/s^2\n"
            "# title: Bench  test\n"
            "# sampling frequency [Hz]: 1000\n"
            "# samples used: 20\n"
            "# transform length: 4\n"
            "# method: welch\n"
            "# window: kaiser\n"
            "# window parameter: 8.6\n"
            "# detrend: linear\n"
            "# scaling: density\n"
            "# segment length: 4\n"
            "# overlap: 2\n"
            "# segments: 9\n"
            "# averaging: median\n"
            "# frequency resolution [Hz]: 250\n"
            "# equivalent noise bandwidth [Hz]: 0.3333333333333333\n"
            "# parseval [(m/s^2)^2]: 0.25 integral of the density vs 0.2500000001 mean square of the detrended "
            "windowed data\n"
            "frequency [Hz],psd [(m/s^2)^2/Hz],psd_db [dB((m/s^2)^2/Hz)]\n"
            "0,0,-inf\n"
            "250,0.1,-10\n"
            "500,1.5e-300,-2998.239087409443\n");
}

// An instrument's preamble is counted after the title, with the frequency it states; a
// file without one has neither line (WholeCsvFile).
TEST(AnalysisWriter, CountsThePreambleAndItsFrequency) {
  AnalysisSource s = source();
  s.preambleLines = 7;
  s.preambleFrequency = 10000.0;
  std::string text = formatAnalysis(s, smallResult(Scaling::kDensity), AnalysisFormat::kCsv);
  EXPECT_NE(text.find("# title: Bench  test\n# preamble: 7 lines\n# preamble sampling frequency [Hz]: 10000\n"
                      "# sampling frequency [Hz]: 1000\n"),
            std::string::npos);
  // One line takes the singular "1 line", and a frequency of 0 means that the preamble states
  // none, so its line is left out.
  s.preambleLines = 1;
  s.preambleFrequency = 0.0;
  text = formatAnalysis(s, smallResult(Scaling::kDensity), AnalysisFormat::kCsv);
  EXPECT_NE(text.find("# title: Bench  test\n# preamble: 1 line\n# sampling frequency [Hz]: 1000\n"),
            std::string::npos);
}

TEST(AnalysisWriter, TsvSpectrumWithDefaultUnitAndThePeriodogram) {
  AnalysisSource s;
  s.inputPath = "x.txt";
  SpectralResult r = smallResult(Scaling::kSpectrum);
  // The average is still kMedian from smallResult, yet a periodogram has nothing to average and
  // must print "none". The Hann window likewise prints no parameter, although the struct holds
  // 0.0, and the empty unit becomes "unit".
  r.welch = false;
  r.window = WindowSpec{WindowKind::kHann, 0.0};
  const std::string text = formatAnalysis(s, r, AnalysisFormat::kTsv);
  EXPECT_NE(text.find("# unit: unit\n"), std::string::npos);
  EXPECT_NE(text.find("# column name: \n"), std::string::npos);
  EXPECT_NE(text.find("# window: hann\n# window parameter: none\n"), std::string::npos);
  EXPECT_NE(text.find("# method: periodogram\n"), std::string::npos);
  EXPECT_NE(text.find("# averaging: none\n"), std::string::npos);
  EXPECT_NE(text.find("\nfrequency [Hz]\tpower [unit^2]\tpower_db [dB(unit^2)]\n0\t0\t-inf\n250\t0.1\t-10\n"),
            std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Nothing in this source contains a comma, so one found here would be a CSV separator or a
  // decimal comma.
  EXPECT_EQ(text.find(','), std::string::npos);
}

// Many rows, formatted block by block on the threads: the same as one row after the
// other, and every number reads back to its double.
TEST(AnalysisWriter, LongResultReadsBackExactly) {
  SpectralResult r = smallResult(Scaling::kDensity);
  // 100003 is prime, so no block size from 2 to 100002 divides it evenly and a shorter last block
  // is covered too.
  const std::size_t rows = 100003;
  std::mt19937_64 generator(12);
  std::uniform_real_distribution<double> exponent(-30.0, 5.0);
  r.frequencies.resize(rows);
  r.values.resize(rows);
  for (std::size_t k = 0; k < rows; ++k) {
    // The bins of a transform of length 2 * rows - 2 = 200004 at 48000 Hz, about 0.24 Hz apart and
    // ending near 24000 Hz. Few of them are short decimals, so they need many digits to read back.
    r.frequencies[k] = double(k) * (1.0 / (double(2 * rows - 2) * (1.0 / 48000.0)));
    // Spreads the values from 1e-30 to 1e5, so both tiny and large numbers are printed; being
    // positive, they have finite decibels.
    r.values[k] = std::pow(10.0, exponent(generator));
  }
  const std::string text = formatAnalysis(source(), r, AnalysisFormat::kCsv);
  std::istringstream in(text);
  std::string line;
  std::size_t row = 0;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) continue;
    // The first line that is no "# " comment is the names row, which holds no numbers.
    if (!header) {
      header = true;
      continue;
    }
    // Stops the test before a surplus row would index past the end of the vectors.
    ASSERT_LT(row, rows);
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    // Compared without a tolerance: the printed digits must lead back to the very same double, not
    // to a near one.
    EXPECT_EQ(std::strtod(line.substr(0, first).c_str(), nullptr), r.frequencies[row]) << row;
    EXPECT_EQ(std::strtod(line.substr(first + 1, second - first - 1).c_str(), nullptr), r.values[row]) << row;
    EXPECT_EQ(std::strtod(line.substr(second + 1).c_str(), nullptr), 10.0 * std::log10(r.values[row])) << row;
    EXPECT_EQ(line.substr(first + 1, second - first - 1), shortestText(r.values[row]));
    ++row;
  }
  EXPECT_EQ(row, rows);
  EXPECT_EQ(text.back(), '\n');
}

TEST(AnalysisWriter, StopsWhenTheSinkRefuses) {
  SpectralResult r = smallResult(Scaling::kDensity);
  r.frequencies.assign(50000, 1.0);
  r.values.assign(50000, 2.0);
  int pieces = 0;
  const bool written = writeAnalysis(source(), r, AnalysisFormat::kCsv, [&](std::string_view) {
    ++pieces;
    // Accepts the first piece and refuses the second. The count of 2 checked below shows that the
    // sink is not called again after a refusal; the 50000 rows make the text long enough for more
    // than one piece.
    return pieces < 2;
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(pieces, 2);
  EXPECT_TRUE(writeAnalysis(source(), r, AnalysisFormat::kCsv, [](std::string_view) { return true; }));
}

struct UnitCase {
  const char* name;
  const char* unit;
  const char* squared;
};

class SquaredUnitTable : public testing::TestWithParam<UnitCase> {};

// A bare "^2" after a compound unit would bind to its last factor alone: m/s^2 is not the square
// of m/s. Units with a slash, power, blank, tab, star or middle dot are therefore bracketed,
// others are not.
TEST_P(SquaredUnitTable, BracketsACompoundUnit) { EXPECT_EQ(squaredUnit(GetParam().unit), GetParam().squared); }

// The micro sign and the middle dot share their first UTF-8 byte, C2, so the second byte has to
// decide: the first stays plain, the other is bracketed.
INSTANTIATE_TEST_SUITE_P(Units, SquaredUnitTable,
                         testing::Values(UnitCase{"Plain", "V", "V^2"},
                                         UnitCase{"PrefixedUtf8", "\xC2\xB5m", "\xC2\xB5m^2"},
                                         UnitCase{"Quotient", "m/s", "(m/s)^2"}, UnitCase{"Power", "m^3", "(m^3)^2"},
                                         UnitCase{"ProductByABlank", "N m", "(N m)^2"},
                                         UnitCase{"ProductByATab", "N\tm", "(N\tm)^2"},
                                         UnitCase{"ProductByAStar", "N*m", "(N*m)^2"},
                                         UnitCase{"ProductByAMiddleDot", "N\xC2\xB7m", "(N\xC2\xB7m)^2"},
                                         UnitCase{"PrefixedPlain", "kPa", "kPa^2"}, UnitCase{"Percent", "%", "%^2"}),
                         test::RowName{});

struct HeadingCase {
  const char* name;
  const char* unit;
  AnalysisFormat format;
  const char* headings;  // the names row
};

class HeadingRow : public testing::TestWithParam<HeadingCase> {};

// The names row and the parseval key of the whole file, with the unit as the reader hands
// it over (the quotes of a quoted unit field removed).
TEST_P(HeadingRow, KeepsOneNamePerColumn) {
  const HeadingCase& c = GetParam();
  AnalysisSource s = source();
  s.unit = c.unit;
  const std::string text = formatAnalysis(s, smallResult(Scaling::kDensity), c.format);
  // The leading line break ties the match to the start of a line, so the "# " lines above cannot
  // match.
  const std::size_t row = text.find("\nfrequency [Hz]");
  ASSERT_NE(row, std::string::npos);
  // The length runs up to and including the row's own line break: with row at 10 and the next
  // break at 50, the 40 characters 11 to 50 are taken, hence the "\n" added to the expected names.
  EXPECT_EQ(text.substr(row + 1, text.find('\n', row + 1) - row), std::string(c.headings) + "\n");
  // The parseval line is a comment and not a table row, so its unit stays unquoted even where the
  // headings are quoted.
  EXPECT_NE(text.find("\n# parseval [" + squaredUnit(c.unit) + "]: "), std::string::npos);
}

// A name is quoted when it contains the separator of its own format or a quote, and quotes inside
// it are doubled. So "N, m" is quoted in CSV and not in TSV, and a tab in the unit does not split
// a TSV column.
INSTANTIATE_TEST_SUITE_P(
    Units, HeadingRow,
    testing::Values(HeadingCase{"BlankCsv", "N m", AnalysisFormat::kCsv,
                                "frequency [Hz],psd [(N m)^2/Hz],psd_db [dB((N m)^2/Hz)]"},
                    HeadingCase{"BlankTsv", "N m", AnalysisFormat::kTsv,
                                "frequency [Hz]\tpsd [(N m)^2/Hz]\tpsd_db [dB((N m)^2/Hz)]"},
                    HeadingCase{"CommaCsvIsQuoted", "N, m", AnalysisFormat::kCsv,
                                "frequency [Hz],\"psd [(N, m)^2/Hz]\",\"psd_db [dB((N, m)^2/Hz)]\""},
                    HeadingCase{"CommaTsvIsPlain", "N, m", AnalysisFormat::kTsv,
                                "frequency [Hz]\tpsd [(N, m)^2/Hz]\tpsd_db [dB((N, m)^2/Hz)]"},
                    HeadingCase{"TabTsvIsQuoted", "N\tm", AnalysisFormat::kTsv,
                                "frequency [Hz]\t\"psd [(N\tm)^2/Hz]\"\t\"psd_db [dB((N\tm)^2/Hz)]\""},
                    HeadingCase{"QuoteIsDoubled", "\"m\"", AnalysisFormat::kCsv,
                                "frequency [Hz],\"psd [\"\"m\"\"^2/Hz]\",\"psd_db [dB(\"\"m\"\"^2/Hz)]\""}),
    test::RowName{});

TEST(PeaksTable, HeaderThenOneTabSeparatedLinePerPeak) {
  // The third member of each peak, 10 and 25, does not appear in the table. The decibels are 10 *
  // log10 of the second: 0.5 gives about -3.01 and 0.001 gives -30.
  const std::vector<Peak> peaks{{50.0, 0.5, 10}, {123.456, 1e-3, 25}};
  EXPECT_EQ(formatPeaks(peaks, Scaling::kSpectrum, "V"),
            "# frequency [Hz]\tpower [V^2]\tpower_db [dB(V^2)]\n"
            "50\t0.5\t-3.010299956639812\n"
            "123.456\t0.001\t-30\n");
  // Without peaks the heading line is still written, and an empty unit again becomes "unit".
  EXPECT_EQ(formatPeaks({}, Scaling::kDensity, ""), "# frequency [Hz]\tpsd [unit^2/Hz]\tpsd_db [dB(unit^2/Hz)]\n");
}

}  // namespace
}  // namespace tavelo
