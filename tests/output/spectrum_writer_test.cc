/*
 * Checks spectrum files against text built here in the simplest way, one line after the other. A
 * large random spectrum goes through writeSpectrum at several thread counts and must match byte
 * for byte, which fixes both the rounding of the values and the order of the blocks. The other
 * tests cover the header: which field of the name and unit texts a column number picks, and how a
 * table's own name and unit take its place.
 */
#include "output/spectrum_writer.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/number_forms.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

// One spectrum line written the plain way, one value after the other, each rounded to
// single precision where the file's computation stores it.
std::string plainLine(const Complex& value, int r, float fs, int n) {
  const double m = value.magnitude();
  const float magnitude = static_cast<float>(m);
  const float count = static_cast<float>(n);
  // The places of rounding matter, as a different one can change the last digit written. The power
  // multiplies the double magnitude by its rounded float, while the area starts from the rounded
  // one. For the last line of the large test the frequency is 65536 * 1000 / 131072 = 500.
  const float values[6] = {
      static_cast<float>((double(r) * double(fs)) / double(count)),
      magnitude,
      static_cast<float>(m * double(magnitude)),
      static_cast<float>((double(magnitude) * double(count)) / double(fs)),
      value.real(),
      value.imag(),
  };
  std::string line;
  char text[kMaxNumberText];
  for (float v : values) line.append(text, formatFloatField(text, v));
  return line + "\r\n";
}

std::vector<Complex> randomSpectrum(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.0f, 2.0f);
  std::vector<Complex> spectrum;
  // The expected text and the written file both start from the stored values, so it does not
  // matter which of the two draws is made first.
  for (int i = 0; i < n; ++i) spectrum.emplace_back(normal(generator), normal(generator));
  return spectrum;
}

TEST(SpectrumWriter, ManyBlocksAreWrittenInOrderAtEveryThreadCount) {
  // 2^17 values give 65537 lines: several of the blocks that are formatted concurrently.
  constexpr int kN = 1 << 17;
  const std::vector<Complex> spectrum = randomSpectrum(kN, 17);
  // Column 2 picks the second field of each header text, v as the label and V as the unit.
  const SpectrumDescription description{HeaderLines{"Blocks", true, "t v", true, "s V", true}, 2, 1000.0f};
  std::string expected =
      "T: Blocks\r\nS: sampling frequency = 1000Hz\r\nC: frequency vMag vPower vArea vReal vImag\r\n"
      "U: *hertz* *V* *V_V* *V_sec* *V* *j_V* \r\n";
  // Only the lines from 0 to n/2 are written, both ends included; the upper half of the spectrum
  // stays out of the file.
  for (int r = 0; r <= kN / 2; ++r) expected += plainLine(spectrum[static_cast<std::size_t>(r)], r, 1000.0f, kN);

  test::TempDir dir;
  for (const int threads : test::kThreadCounts) {
    const test::WorkerCount count(threads);
    const std::string path = dir.file("out-" + std::to_string(threads) + ".txt");
    ASSERT_EQ(writeSpectrum(path, description, spectrum), OutputFile::Status::ok);
    const test::FileContent written = test::readFile(path);
    // A wrong length ends the test with two short numbers; the content is compared only when the
    // lengths agree.
    ASSERT_EQ(written.bytes.size(), expected.size()) << test::threadsName(threads);
    EXPECT_TRUE(written.bytes == expected) << test::threadsName(threads);
  }
}

TEST(SpectrumWriter, AColumnBeyondTheHundredthHasNoLabel) {
  std::string names;
  std::string units;
  // Both texts really have a 101st field, so the empty label comes from the limit and not from a
  // missing name.
  for (int i = 1; i <= 101; ++i) {
    names += "n" + std::to_string(i) + " ";
    units += "u" + std::to_string(i) + " ";
  }
  const std::vector<Complex> spectrum = {Complex(1.0f), Complex(0.0f)};
  test::TempDir dir;
  for (const auto& [column, label, unit] : {std::tuple{100, "n100", "u100"}, {101, "", "u101"}}) {
    const std::string path = dir.file("out.txt");
    ASSERT_EQ(writeSpectrum(path, SpectrumDescription{HeaderLines{"", false, names, true, units, true}, column, 2.0f},
                            spectrum),
              OutputFile::Status::ok);
    const std::string bytes = test::readFile(path).bytes;
    const std::string l(label);
    const std::string u(unit);
    // The label stands directly before Mag and Power, so without one the columns are plain Mag and
    // Power. The unit has no such limit: column 101 still finds u101.
    EXPECT_NE(bytes.find("C: frequency " + l + "Mag " + l + "Power "), std::string::npos) << column;
    EXPECT_NE(bytes.find("U: *hertz* *" + u + "* *" + u + "_" + u + "*"), std::string::npos) << column;
  }
}

// A table's own name and unit replace the fields of the header texts, whole (a quoted
// name holds a blank); an empty unit is the default one, a long one is cut to 99.
TEST(SpectrumLabels, TheTablesNameAndUnitReplaceTheHeaderFields) {
  SpectrumDescription description(HeaderLines{"Deck", true, "t s", true, "s V", true}, 2, 4.0f);
  EXPECT_EQ(spectrumLabels(description).label, "s");
  EXPECT_EQ(spectrumLabels(description).unit, "V");
  // Set directly, the name is taken whole; read as a header field it would end at the blank.
  description.name = "strain gauge";
  description.unit = std::string(120, 'u');
  const SpectrumLabels labels = spectrumLabels(description);
  EXPECT_EQ(labels.title, "Deck");
  EXPECT_EQ(labels.label, "strain gauge");
  EXPECT_EQ(labels.unit, std::string(99, 'u'));
  // Empty is not the same as unset: the heading falls back to the word unit and not to the V of
  // the header text.
  description.unit = "";
  const std::string header = spectrumHeaderLines(description);
  EXPECT_NE(header.find("C: frequency strain gaugeMag strain gaugePower "), std::string::npos);
  EXPECT_NE(header.find("U: *hertz* *unit* *unit_unit* "), std::string::npos);
}

}  // namespace
}  // namespace tavelo
