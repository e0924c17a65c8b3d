// What the main dialog hands to the spectrum view: a copy of each computed spectrum with
// its header texts, nothing for a load or a failed one, and saving it as CSV and as the
// spectrum file that Output Data writes.

#include "ui/spectrum_view_data.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/ui/main_dialog_fixture.h"

namespace tavelo::ui::test {
namespace {

using tavelo::test::readFile;

class SpectrumViewDataTest : public MainDialogTest {
 protected:
  void loadAndCompute() {
    start();
    inputData(dir.write("two.dat", kTwoColumns), "2", "8");
    click(control::computeButton);
  }
};

TEST_F(SpectrumViewDataTest, EachComputeHandsOverACopyWithTheHeader) {
  loadAndCompute();
  ASSERT_EQ(dialog.spectraComputed(), 1);
  const SpectrumViewData* data = dialog.lastSpectrum();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->title, "Two columns");
  EXPECT_EQ(data->label, "value");
  EXPECT_EQ(data->unit, "V");
  EXPECT_EQ(data->inputPath, dir.file("two.dat"));
  EXPECT_EQ(data->column, 2);
  // N = 4 at 8 Hz: bins at 0, 2 and 4 Hz; the magnitudes of 10 20 30 0, divided by N as
  // the transform does.
  EXPECT_EQ(data->frequencies, (std::vector<double>{0.0, 2.0, 4.0}));
  ASSERT_EQ(data->magnitudes.size(), 3u);
  EXPECT_DOUBLE_EQ(data->magnitudes[0], 15.0);
  EXPECT_DOUBLE_EQ(data->magnitudes[1], std::hypot(5.0, 5.0));
  EXPECT_DOUBLE_EQ(data->magnitudes[2], 5.0);
  const PlotSpectrum spectrum = data->plotSpectrum();
  EXPECT_EQ(spectrum.valueName, "value magnitude");
  EXPECT_EQ(spectrum.valueUnit, "V");
  EXPECT_EQ(spectrum.values.data(), data->magnitudes.data());
}

TEST_F(SpectrumViewDataTest, CarriesTheLoadedDataPointsBeforePaddingAndTheirFrequency) {
  // Five values pad to eight; the view's other estimates take the five as loaded.
  start();
  inputData(dir.write("five.dat", "1.5\n-2\n3.25\n4\n-0.125\n"), "1", "12.5");
  click(control::computeButton);
  ASSERT_NE(dialog.lastSpectrum(), nullptr);
  EXPECT_EQ(dialog.lastSpectrum()->samples, (std::vector<float>{1.5f, -2.0f, 3.25f, 4.0f, -0.125f}));
  EXPECT_EQ(dialog.lastSpectrum()->samplingFrequency, 12.5);
  EXPECT_EQ(dialog.lastSpectrum()->magnitudes.size(), 5u);  // N = 8
}

TEST_F(SpectrumViewDataTest, ALoadOrAFailedLoadHandsOverNothing) {
  loadAndCompute();
  inputData(dir.file("missing.dat"), "2", "8");  // fails: the view keeps what it shows
  inputData(dir.file("two.dat"), "1", "8");      // loads, not yet computed
  EXPECT_EQ(dialog.spectraComputed(), 1);
  click(control::computeButton);
  EXPECT_EQ(dialog.spectraComputed(), 2);
  EXPECT_EQ(dialog.lastSpectrum()->label, "time");
}

TEST_F(SpectrumViewDataTest, MarksThePeakFindersPeaks) {
  // A tone of amplitude 2 at 50.25 Hz and a smaller one of 0.5 at 200.6 Hz, sampled at
  // 1024 Hz for one second: neither lies on a bin, and the transform divides by N, so
  // their magnitudes are 1 and 0.25.
  std::string text;
  for (int n = 0; n < 1024; ++n) {
    const double t = n / 1024.0;
    constexpr double kTurn = 2 * std::numbers::pi;
    const double v = 2.0 * std::sin(kTurn * 50.25 * t) + 0.5 * std::sin(kTurn * 200.6 * t);
    text += std::to_string(v) + "\n";
  }
  start();
  inputData(dir.write("tones.dat", text), "1", "1024");
  click(control::computeButton);
  ASSERT_NE(dialog.lastSpectrum(), nullptr);
  const std::vector<PlotPeak>& peaks = dialog.lastSpectrum()->peaks;
  ASSERT_GE(peaks.size(), 2u);
  EXPECT_NEAR(peaks[0].frequency, 50.25, 0.02);
  EXPECT_NEAR(peaks[0].value, 1.0, 0.01);
  EXPECT_NEAR(peaks[1].frequency, 200.6, 0.02);
  EXPECT_NEAR(peaks[1].value, 0.25, 0.01);
  // Between bins: the largest bin alone would say 50 Hz and about 0.9.
  const std::vector<double>& m = dialog.lastSpectrum()->magnitudes;
  EXPECT_LT(m[50], 0.95);
}

TEST_F(SpectrumViewDataTest, NoHeaderMeansTheDefaultTitleAndNoUnit) {
  start();
  inputData(dir.write("bare.dat", "1\n2\n"), "1", "1");
  click(control::computeButton);
  ASSERT_NE(dialog.lastSpectrum(), nullptr);
  EXPECT_EQ(dialog.lastSpectrum()->title, "Fast Fourier Transform");
  EXPECT_EQ(dialog.lastSpectrum()->unit, "");
  EXPECT_EQ(dialog.lastSpectrum()->plotSpectrum().valueName, "Magnitude");
}

TEST_F(SpectrumViewDataTest, SavesCsvThatReadsBackExactly) {
  loadAndCompute();
  const SpectrumViewData& data = *dialog.lastSpectrum();
  const std::string path = dir.file("spectrum.csv");
  ASSERT_EQ(data.save(data, path, SpectrumDataFormat::csv), "");
  std::istringstream lines(readFile(path).bytes);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "frequency [Hz],value magnitude [V]");
  for (std::size_t i = 0; i < data.frequencies.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::size_t comma = line.find(',');
    double f = 0, m = 0;
    std::from_chars(line.data(), line.data() + comma, f);
    std::from_chars(line.data() + comma + 1, line.data() + line.size(), m);
    EXPECT_EQ(f, data.frequencies[i]);
    EXPECT_EQ(m, data.magnitudes[i]);
  }
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_EQ(data.save(data, dir.file("missing/x.csv"), SpectrumDataFormat::csv),
            "Could not open " + dir.file("missing/x.csv") + ".");
}

TEST_F(SpectrumViewDataTest, SavesTheSpectrumFileOutputDataWrites) {
  loadAndCompute();
  const SpectrumViewData& data = *dialog.lastSpectrum();
  const std::string path = dir.file("from-view.txt");
  ASSERT_EQ(data.save(data, path, SpectrumDataFormat::legacy), "");
  dialog.type(control::outputPathField, dir.file("from-dialog.txt"));
  click(control::outputDataButton);
  EXPECT_EQ(readFile(path).bytes, readFile(dir.file("from-dialog.txt")).bytes);
  EXPECT_FALSE(readFile(path).bytes.empty());
  // After a new load the dialog no longer holds the spectrum: the view says so.
  inputData(dir.file("two.dat"), "1", "8");
  EXPECT_EQ(data.save(data, dir.file("late.txt"), SpectrumDataFormat::legacy),
            "The spectrum shown is no longer loaded: press Compute PSD again to save it.");
  EXPECT_FALSE(readFile(dir.file("late.txt")).exists);
}

}  // namespace
}  // namespace tavelo::ui::test
