// The spectrum view's channels and spectrogram tab, offscreen: the channel list shows the
// file's columns with the loaded one checked, checking another overlays its trace (read
// off the window's thread), unchecking it shows the loaded column as before; a reference
// offers H1 as a Bode plot and the coherence; the spectrogram tab shows the heat map of
// the loaded column with the spectrogram's own bar and a readout under the cursor.
//
// With TAVELO_VIEW_PICTURES naming a folder, the view with two channels and the
// spectrogram tab are also grabbed into it (view-channels.png, view-spectrogram.png), the
// pictures of the README.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "run/session.h"
#include "spectrum/spectral_density.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/qt/spectrum_view.h"
#include "ui/spectrum_view_data.h"

namespace tavelo::ui {
namespace {

using test::processEvents;
using test::readFile;
using test::TempDir;

// Pixels of exactly that colour.
int pixelsOf(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
  return count;
}

std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }

// Column `column` (from 1) of bridge.dat as its text says it, parsed here.
std::vector<double> bridgeColumn(int column) {
  std::ifstream in(sourceFile("examples/bridge.dat"));
  std::vector<double> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line[1] == ':') continue;
    std::istringstream fields(line);
    double value = 0.0;
    for (int c = 1; c <= column; ++c) fields >> value;
    values.push_back(value);
  }
  return values;
}

// Lets the view's reads finish, as the window would while the user waits.
void waitForReads(const SpectrumView& view) {
  for (int i = 0; i < 500 && view.reading(); ++i) processEvents(10);
  processEvents(10);
  ASSERT_FALSE(view.reading());
}

QListWidgetItem* row(const SpectrumView& view, int column) {
  for (int r = 0; r < view.channelList()->count(); ++r)
    if (view.channelList()->item(r)->data(Qt::UserRole).toInt() == column) return view.channelList()->item(r);
  return nullptr;
}

void choose(QComboBox* box, const char* text) {
  const int index = box->findText(QString::fromUtf8(text));
  ASSERT_GE(index, 0) << text;
  box->setCurrentIndex(index);
}

void savePicture(QWidget& widget, const char* name) {
  const char* folder = std::getenv("TAVELO_VIEW_PICTURES");
  if (folder == nullptr || *folder == '\0') return;
  EXPECT_TRUE(widget.grab().save(QString::fromUtf8(folder) + "/" + QString::fromUtf8(name)));
}

class ViewChannelsWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.readHeader(path).ok());
    ASSERT_TRUE(session.inputData(path, 2, 100.0f).ok());
    // As the dialog hands them over: the data points kept before the transform.
    std::vector<float> points = dataPoints(session.sampleSet());
    ASSERT_TRUE(session.compute().ok());
    session.fields().inputPath = path;
    auto data = std::make_shared<SpectrumViewData>(spectrumViewData(session));
    data->samples = std::move(points);
    view = std::make_unique<SpectrumView>(nullptr);
    view->resize(1100, 640);
    view->setSpectrum(std::move(data));
    view->show();
    waitForReads(*view);
  }

  const std::string path = sourceFile("examples/bridge.dat");
  Session session;
  std::unique_ptr<SpectrumView> view;
};

TEST_F(ViewChannelsWindow, TheListTogglesTheChannelsTraces) {
  ASSERT_EQ(view->channelList()->count(), 3);
  EXPECT_EQ(view->channelList()->item(1)->text(), QStringLiteral("2: strain [um/m]"));
  ASSERT_NE(row(*view, 2), nullptr);
  EXPECT_EQ(row(*view, 2)->checkState(), Qt::Checked);
  EXPECT_EQ(row(*view, 3)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(view->showsChannels());
  const std::vector<PlotPoint> legacyCurve = view->plot().curve;
  ASSERT_FALSE(legacyCurve.empty());
  EXPECT_EQ(view->referenceBox()->currentText(), QStringLiteral("none"));
  EXPECT_EQ(view->referenceBox()->count(), 4);

  // A second channel: both read from the file, each its own PSD, overlaid with a legend.
  row(*view, 3)->setCheckState(Qt::Checked);
  EXPECT_EQ(view->channelChoice().shown, (std::vector<int>{2, 3}));
  waitForReads(*view);
  ASSERT_TRUE(view->showsChannels());
  EXPECT_EQ(view->estimateBox()->currentText(), QStringLiteral("Analysis estimate"));
  ASSERT_EQ(view->traces().error, "");
  ASSERT_EQ(view->traces().traces.size(), 2u);
  // The command line's periodogram: boxcar.
  EXPECT_EQ(view->windowBox()->currentText(), QStringLiteral("boxcar"));
  SpectralOptions options = periodogramDefaults();
  options.samplingFrequency = 100.0;
  for (int column : {2, 3}) {
    const std::vector<double> values = bridgeColumn(column);
    const SpectralOutcome alone = periodogram(values.data(), values.size(), options);
    ASSERT_TRUE(alone.result.has_value());
    EXPECT_EQ(view->traces().traces[column - 2].values, alone.result->values) << column;
  }
  ASSERT_EQ(view->figure().legend.entries.size(), 2u);
  EXPECT_EQ(view->figure().legend.entries[0].name, "strain [(um/m)^2/Hz]");
  EXPECT_EQ(view->figure().legend.entries[1].name, "temperature [degC^2/Hz]");
  ASSERT_EQ(view->figure().panels.size(), 1u);
  EXPECT_EQ(view->figure().panels[0].curves.size(), 2u);
  // The single-column estimates are of the loaded column alone: not on offer now.
  EXPECT_FALSE(view->saveDataAction()->isEnabled());

  // The bar's Welch segment applies to every trace, without another read.
  const ChannelSamples* read = view->channelSamples();
  ASSERT_NE(read, nullptr);
  view->segmentBox()->setValue(128);
  waitForReads(*view);
  EXPECT_EQ(view->channelSamples(), read);
  options = welchDefaults(128);
  options.samplingFrequency = 100.0;
  const std::vector<double> temperature = bridgeColumn(3);
  EXPECT_EQ(view->traces().traces[1].values, welch(temperature.data(), temperature.size(), options).result->values);
  view->decibelsAction()->trigger();  // both channels legible in one picture
  EXPECT_EQ(view->figure().panels[0].curves.size(), 2u);
  savePicture(*view, "view-channels.png");
  view->decibelsAction()->trigger();

  // Save image saves the figure: both traces' colours in the PNG, an SVG xmllint takes.
  const TempDir dir;
  ASSERT_EQ(view->saveImage(dir.file("channels.png")), "");
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(dir.file("channels.png"))));
  EXPECT_EQ(saved.size(), view->plotWidget()->size());
  for (const PlotLegendEntry& entry : view->figure().legend.entries) {
    const PlotColour colour = entry.style.colour;
    EXPECT_GT(pixelsOf(saved, qRgb(colour.red, colour.green, colour.blue)), 50) << entry.name;
  }
  ASSERT_EQ(view->saveImage(dir.file("channels.svg")), "");
  EXPECT_EQ(std::system(("xmllint --noout '" + dir.file("channels.svg") + "'").c_str()), 0);

  // The loaded column alone again: the view as it was.
  view->segmentBox()->setValue(0);
  choose(view->estimateBox(), "Legacy spectrum (legacy file's values)");
  EXPECT_EQ(view->estimateBox()->currentText(), QStringLiteral("Analysis estimate"));  // not on offer
  row(*view, 3)->setCheckState(Qt::Unchecked);
  waitForReads(*view);
  EXPECT_FALSE(view->showsChannels());
  choose(view->estimateBox(), "Legacy spectrum (legacy file's values)");
  EXPECT_EQ(view->plot().curve, legacyCurve);
  EXPECT_TRUE(view->saveDataAction()->isEnabled());
}

TEST_F(ViewChannelsWindow, AReferenceTurnsTheViewToH1AndOffersTheCoherence) {
  const int items = view->estimateBox()->count();
  choose(view->referenceBox(), "3: temperature [degC]");
  waitForReads(*view);
  ASSERT_TRUE(view->showsChannels());
  EXPECT_EQ(view->estimateBox()->currentText(), QStringLiteral("H1 (Bode plot)"));
  EXPECT_EQ(view->estimateBox()->count(), items + 2);
  ASSERT_EQ(view->traces().error, "");
  ASSERT_EQ(view->traces().traces.size(), 1u);  // strain against temperature
  EXPECT_EQ(view->traces().traces[0].name, "strain");
  EXPECT_EQ(view->traces().valueUnit, "(um/m)/degC");
  ASSERT_EQ(view->figure().panels.size(), 2u);
  EXPECT_EQ(view->figure().panels[1].valueAxis.low, -180.0);
  EXPECT_EQ(view->figure().panels[1].valueAxis.high, 180.0);

  // Under the cursor in the magnitude panel: its frequency and value.
  const PlotRect area = view->figure().panels[0].area;
  QTest::mouseMove(view->plotWidget(),
                   QPoint(static_cast<int>(area.left + area.width / 2), static_cast<int>(area.top + area.height / 2)));
  EXPECT_NE(view->readout().indexOf(QStringLiteral(" Hz")), -1) << view->readout().toStdString();

  // A rectangle in the phase panel zooms the frequencies of both panels, its values
  // stay fixed; one in the magnitude panel zooms its values too.
  const PlotRect phase = view->figure().panels[1].area;
  const int top = static_cast<int>(phase.top + 10);
  const int bottom = static_cast<int>(phase.bottom() - 10);
  QTest::mousePress(view->plotWidget(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(static_cast<int>(phase.left + 100), top));
  QTest::mouseRelease(view->plotWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(phase.left + 300), bottom));
  ASSERT_TRUE(view->settings().frequencyRange.has_value());
  EXPECT_FALSE(view->settings().valueRange.has_value());
  EXPECT_EQ(view->figure().panels[1].valueAxis.low, -180.0);
  EXPECT_LT(view->figure().panels[0].frequencyAxis.high, 50.0);
  EXPECT_EQ(view->figure().panels[0].frequencyAxis.high, view->figure().panels[1].frequencyAxis.high);
  const PlotRect magnitude = view->figure().panels[0].area;
  QTest::mousePress(view->plotWidget(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(static_cast<int>(magnitude.left + 50), static_cast<int>(magnitude.top + 20)));
  QTest::mouseRelease(view->plotWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(magnitude.left + 200), static_cast<int>(magnitude.bottom() - 20)));
  EXPECT_TRUE(view->settings().valueRange.has_value());
  QTest::keyClick(view.get(), Qt::Key_Home);
  EXPECT_FALSE(view->settings().frequencyRange.has_value());
  EXPECT_EQ(view->figure().panels[0].frequencyAxis.high, 50.0);

  choose(view->estimateBox(), "Coherence");
  waitForReads(*view);
  // The same spectrum again (Compute PSD once more): read anew, the coherence kept.
  view->setSpectrum(std::make_shared<const SpectrumViewData>(*view->spectrum()));
  EXPECT_EQ(view->channelSamples(), nullptr);
  waitForReads(*view);
  EXPECT_NE(view->channelSamples(), nullptr);
  EXPECT_EQ(view->estimateBox()->currentText(), QStringLiteral("Coherence"));
  ASSERT_EQ(view->traces().traces.size(), 1u);
  for (double c : view->traces().traces[0].values) {
    if (std::isnan(c)) continue;
    EXPECT_GE(c, 0.0);
    EXPECT_LE(c, 1.0 + 1e-12);
  }
  EXPECT_EQ(view->figure().panels.size(), 1u);
  EXPECT_EQ(view->figure().panels[0].valueAxis.high, 1.0);

  // No reference: the two estimates go, the PSD of the loaded column stays.
  choose(view->referenceBox(), "none");
  waitForReads(*view);
  EXPECT_EQ(view->estimateBox()->count(), items);
  EXPECT_FALSE(view->showsChannels());
  EXPECT_EQ(view->estimateBox()->currentText(), QStringLiteral("Analysis estimate"));
  EXPECT_FALSE(view->series().values.empty());
}

TEST_F(ViewChannelsWindow, TheSpectrogramTabShowsTheHeatMapAndItsReadout) {
  view->tabs()->setCurrentIndex(1);
  waitForReads(*view);
  // The spectrogram's own defaults, every choice but the estimate open.
  EXPECT_EQ(view->windowBox()->currentText(), QStringLiteral("tukey"));
  EXPECT_EQ(view->parameterBox()->value(), 0.25);
  EXPECT_EQ(view->segmentBox()->value(), 256);
  EXPECT_FALSE(view->estimateBox()->isEnabled());
  EXPECT_TRUE(view->segmentBox()->isEnabled());
  const HeatMap& map = view->heatMap();
  EXPECT_EQ(map.note, "");
  ASSERT_GT(map.columns, 0);
  EXPECT_EQ(map.levelTitle, "dB re 1 (um/m)^2/Hz");
  EXPECT_EQ(map.width, view->heatMapWidget()->width());

  // The readout under the cursor: time, frequency, level; the hint outside the cells.
  QTest::mouseMove(view->heatMapWidget(), QPoint(static_cast<int>(map.area.left + map.area.width / 2),
                                                 static_cast<int>(map.area.top + map.area.height / 2)));
  const std::string readout = view->heatMapReadout().toStdString();
  EXPECT_NE(readout.find(" s"), std::string::npos) << readout;
  EXPECT_NE(readout.find("Hz"), std::string::npos) << readout;
  EXPECT_NE(readout.find("dB re 1 (um/m)^2/Hz"), std::string::npos) << readout;
  // A new map under the still pointer: the readout is of it at once.
  view->segmentBox()->setValue(128);
  waitForReads(*view);
  const std::string remade = view->heatMapReadout().toStdString();
  EXPECT_NE(remade.find("dB re 1 (um/m)^2/Hz"), std::string::npos) << remade;
  EXPECT_NE(remade, readout);
  view->segmentBox()->setValue(256);
  waitForReads(*view);
  QTest::mouseMove(view->heatMapWidget(), QPoint(2, 2));
  EXPECT_EQ(view->heatMapReadout().indexOf(QStringLiteral(" Hz")), -1);

  // The picture is drawn: viridis's colours fill the area.
  const QImage image = view->heatMapWidget()->grab().toImage();
  const QRgb middle = image.pixel(static_cast<int>(map.area.left + map.area.width / 2),
                                  static_cast<int>(map.area.top + map.area.height / 2));
  EXPECT_NE(middle, qRgb(255, 255, 255));

  // A shorter segment: more columns of segments, the bar's own.
  const int segmentsBefore = static_cast<int>(view->heatMap().columns);
  view->segmentBox()->setValue(64);
  waitForReads(*view);
  EXPECT_EQ(view->spectrogramAnalysis().segment, 64u);
  EXPECT_GT(view->heatMap().columns, segmentsBefore);
  processEvents(20);
  savePicture(*view, "view-spectrogram.png");
  // Save image saves the heat map on this tab.
  const TempDir dir;
  ASSERT_EQ(view->saveImage(dir.file("spectrogram.svg")), "");
  EXPECT_EQ(std::system(("xmllint --noout '" + dir.file("spectrogram.svg") + "'").c_str()), 0);
  EXPECT_NE(readFile(dir.file("spectrogram.svg")).bytes.find("<image"), std::string::npos);
  ASSERT_EQ(view->saveImage(dir.file("spectrogram.png")), "");
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(dir.file("spectrogram.png"))));
  EXPECT_EQ(saved.size(), view->heatMapWidget()->size());
  // The frequency axis's log scale is the heat map's too.
  view->logFrequencyAction()->trigger();
  waitForReads(*view);
  EXPECT_TRUE(view->heatMap().frequencyAxis.logarithmic);
  EXPECT_GT(view->heatMap().frequencyAxis.low, 0.0);
  view->logFrequencyAction()->trigger();
  waitForReads(*view);
  EXPECT_FALSE(view->heatMap().frequencyAxis.logarithmic);

  // Back on the spectrum tab the spectrum's bar is there again.
  view->tabs()->setCurrentIndex(0);
  EXPECT_EQ(view->segmentBox()->text(), QStringLiteral("none"));
  EXPECT_EQ(view->analysis().segment, 0u);
  EXPECT_TRUE(view->estimateBox()->isEnabled());
}

// A channel that the analysis mode's rules cannot read: its line and field are said in
// the plot, and the loaded column is shown again once it is unchecked.
TEST(ViewChannelsRead, AChannelThatCannotBeReadSaysWhyInThePlot) {
  const TempDir dir;
  const std::string path = dir.write("gap.dat", "C: a b\n1 2\n3 4\n5 x\n7 8\n");
  auto data = std::make_shared<SpectrumViewData>();
  data->inputPath = path;
  data->column = 1;
  data->samplingFrequency = 10.0;
  data->samples = {1.0f, 3.0f, 5.0f, 7.0f};
  data->frequencies = {0.0, 2.5, 5.0};
  data->magnitudes = {4.0, 1.0, 0.0};
  SpectrumView view(nullptr);
  view.setSpectrum(data);
  view.show();
  waitForReads(view);
  ASSERT_EQ(view.channelList()->count(), 2);
  row(view, 2)->setCheckState(Qt::Checked);
  waitForReads(view);
  ASSERT_TRUE(view.showsChannels());
  EXPECT_TRUE(view.traces().traces.empty());
  const std::string& error = view.traces().error;
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
  EXPECT_NE(error.find("\"x\""), std::string::npos) << error;
  ASSERT_FALSE(view.figure().panels.empty());
  EXPECT_EQ(view.figure().panels[0].note, error);
  row(view, 2)->setCheckState(Qt::Unchecked);
  waitForReads(view);
  EXPECT_FALSE(view.showsChannels());
  EXPECT_FALSE(view.plot().curve.empty());
}

}  // namespace
}  // namespace tavelo::ui
