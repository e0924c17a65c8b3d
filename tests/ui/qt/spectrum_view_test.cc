// The spectrum view, offscreen: opened from the main window by a double-click on the plot
// box (and its shortcut), following each Compute PSD and keeping its spectrum through a
// failed load; the readout under the cursor, zooming by rectangle and wheel, the reset,
// the dB toggle, and saving the image; the analysis bar's estimates of the loaded samples.

#include "ui/qt/spectrum_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "run/session.h"
#include "spectrum/accurate_transform.h"
#include "spectrum/spectral_density.h"
#include "output/plot_drawing.h"
#include "resources/dialog_templates.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/main_dialog.h"
#include "ui/qt/plot_box.h"
#include "ui/qt/qt_dialog.h"
#include "ui/qt/qt_services.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;
using test::processEvents;
using test::readFile;
using test::TempDir;
using test::whenModal;

std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }

void click(QtDialog& dialog, int id) { qobject_cast<QPushButton*>(dialog.control(id))->click(); }

// Answers the next `count` message boxes with OK, keeping their texts.
void answerMessages(std::vector<std::string>& texts, int count) {
  if (count == 0) return;
  whenModal<QMessageBox>([&texts, count](QMessageBox& box) {
    texts.push_back(box.text().toStdString());
    answerMessages(texts, count - 1);
    box.button(QMessageBox::Ok)->click();
  });
}

// Pixels of the curve's blue, or of a blend of it with the white or grey around it.
int curvePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      count += qBlue(p) > qRed(p) + 50 && qBlue(p) > qGreen(p) + 30;
    }
  }
  return count;
}

TEST(SpectrumViewWindow, OpensFromThePlotBoxAndFollowsTheDialog) {
  Session session;
  session.fields().inputPath = sourceFile("examples/bridge.dat");
  session.fields().column = 2;
  session.fields().frequency = 100.0f;
  session.fields().fieldCount = 4;
  QtServices services;
  whenModal<QtDialog>([&](QtDialog& dialog) {
    processEvents(20);
    auto* box = dynamic_cast<PlotBox*>(dialog.control(control::plotBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toolTip(), QStringLiteral("Double-click or press Ctrl+G to open the spectrum view"));

    // Before any spectrum the shortcut opens an empty view that says why.
    QTest::keyClick(&dialog, Qt::Key_G, Qt::ControlModifier);
    processEvents(20);
    SpectrumView* view = dialog.spectrumView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->spectrum(), nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Tavelo spectrum"));
    EXPECT_FALSE(view->plot().note.empty());
    view->close();

    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    processEvents(20);
    QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    processEvents(20);
    EXPECT_EQ(dialog.spectrumView(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Tavelo spectrum - bridge.dat"));
    ASSERT_NE(view->spectrum(), nullptr);
    EXPECT_EQ(view->spectrum()->label, "strain");
    EXPECT_EQ(view->plot().frequencyAxis.high, 50.0);
    EXPECT_EQ(view->plot().valueAxis.title, "strain magnitude [um/m]");
    EXPECT_GT(curvePixels(view->plotWidget()->grab().toImage()), 500);

    // Another column, computed: the view follows.
    auto* column = qobject_cast<QLineEdit*>(dialog.control(control::columnField));
    column->setText(QStringLiteral("3"));
    click(dialog, control::inputDataButton);
    EXPECT_EQ(view->spectrum()->label, "strain");  // loaded, not computed yet
    click(dialog, control::computeButton);
    processEvents(20);
    EXPECT_EQ(view->spectrum()->label, "temperature");
    EXPECT_EQ(view->plot().valueAxis.title, "temperature magnitude [degC]");

    // A failed load leaves it as it was.
    const SpectrumViewData* shown = view->spectrum();
    column->setText(QStringLiteral("7"));
    std::vector<std::string> messages;
    answerMessages(messages, 2);
    click(dialog, control::inputDataButton);
    processEvents(20);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Column number error.");
    EXPECT_EQ(view->spectrum(), shown);
    click(dialog, control::exitButton);
  });
  EXPECT_EQ(runMainDialog(session, services), 0);
}

// A spectrum of 0 to 1000 Hz in half hertz, its value a hundredth of the frequency in V,
// in a plot widget of 1112 x 564 pixels: the area is 1000 x 500 from (84, 16), one hertz
// and a fiftieth of a volt a pixel.
class SpectrumViewTest : public testing::Test {
 protected:
  void SetUp() override {
    auto data = std::make_shared<SpectrumViewData>();
    data->inputPath = "/data/ramp.dat";
    data->title = "";
    data->unit = "V";
    for (int i = 0; i <= 2000; ++i) {
      data->frequencies.push_back(i * 0.5);
      data->magnitudes.push_back(i * 0.005);
    }
    data->peaks = {{250.0, 2.5}};
    view = std::make_unique<SpectrumView>(nullptr);
    view->plotWidget()->setFixedSize(1112, 564);
    view->setSpectrum(std::move(data));
    view->show();
    processEvents(30);
    ASSERT_EQ(view->plot().area.width, 1000.0);
    ASSERT_EQ(view->plot().area.height, 500.0);
    ASSERT_EQ(view->plot().area.left, 84.0);
    ASSERT_EQ(view->plot().area.top, 16.0);
  }

  QWidget* plot() const { return view->plotWidget(); }

  void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(QPointF(at), plot()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &event);
  }

  std::unique_ptr<SpectrumView> view;
};

TEST_F(SpectrumViewTest, ShowsTheFileAndTheFrequencyAndValueUnderTheCursor) {
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Tavelo spectrum - ramp.dat"));
  // Pixel (84 + 120, 16 + 374): its centre lies at 120.5 Hz and 10 - 374.5 / 50 V.
  QTest::mouseMove(plot(), QPoint(204, 390));
  EXPECT_EQ(view->readout().toStdString(), "120.5 Hz   2.51 V");
  QTest::mouseMove(plot(), QPoint(84 + 999, 16));
  EXPECT_EQ(view->readout().toStdString(), "999.5 Hz   9.99 V");
  // Outside the area the hint comes back.
  QTest::mouseMove(plot(), QPoint(20, 20));
  EXPECT_EQ(view->readout().indexOf(QStringLiteral(" Hz")), -1);
}

TEST_F(SpectrumViewTest, ARectangleZoomsAndHomeOrARightClickShowsAll) {
  QTest::mousePress(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(84 + 200, 16 + 100));
  QTest::mouseMove(plot(), QPoint(84 + 300, 16 + 400));
  QTest::mouseRelease(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(84 + 300, 16 + 400));
  ASSERT_TRUE(view->settings().frequencyRange.has_value());
  EXPECT_NEAR(view->plot().frequencyAxis.low, 200.5, 1e-9);
  EXPECT_NEAR(view->plot().frequencyAxis.high, 300.5, 1e-9);
  EXPECT_NEAR(view->plot().valueAxis.low, 10 - 400.5 / 50, 1e-9);
  EXPECT_NEAR(view->plot().valueAxis.high, 10 - 100.5 / 50, 1e-9);
  QTest::keyClick(view.get(), Qt::Key_Home);
  EXPECT_FALSE(view->settings().frequencyRange.has_value());
  EXPECT_EQ(view->plot().frequencyAxis.low, 0.0);
  EXPECT_EQ(view->plot().frequencyAxis.high, 1000.0);
  EXPECT_EQ(view->plot().valueAxis.high, 10.0);

  QTest::mousePress(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(84 + 500, 16 + 100));
  QTest::mouseRelease(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(84 + 700, 16 + 300));
  EXPECT_NEAR(view->plot().frequencyAxis.high, 700.5, 1e-9);
  QTest::mouseClick(plot(), Qt::RightButton, Qt::NoModifier, QPoint(84 + 600, 16 + 200));
  EXPECT_EQ(view->plot().frequencyAxis.high, 1000.0);
}

TEST_F(SpectrumViewTest, TheWheelZoomsAroundTheCursor) {
  const QPoint at(84 + 250, 16 + 250);  // 250.5 Hz stays under the cursor
  wheel(at, 1);
  EXPECT_NEAR(view->plot().frequencyAxis.low, 250.5 - 250.5 * 0.8, 1e-9);
  EXPECT_NEAR(view->plot().frequencyAxis.high, 250.5 + 749.5 * 0.8, 1e-9);
  EXPECT_FALSE(view->settings().valueRange.has_value());  // values still fitted
  wheel(at, -1);
  EXPECT_NEAR(view->plot().frequencyAxis.low, 0.0, 1e-9);
  EXPECT_NEAR(view->plot().frequencyAxis.high, 1000.0, 1e-9);
  wheel(at, 2, Qt::ShiftModifier);  // both axes
  EXPECT_TRUE(view->settings().valueRange.has_value());
  EXPECT_NEAR(view->plot().frequencyAxis.high - view->plot().frequencyAxis.low, 1000.0 * 0.64, 1e-6);
}

TEST_F(SpectrumViewTest, TheToolbarSwitchesTheScales) {
  EXPECT_EQ(view->plot().valueAxis.title, "Magnitude [V]");
  const PlotAxis linear = view->plot().valueAxis;
  view->decibelsAction()->trigger();
  EXPECT_EQ(view->plot().valueAxis.title, "Magnitude [dB V]");
  EXPECT_NE(view->plot().valueAxis.ticks, linear.ticks);
  EXPECT_EQ(view->plot().valueAxis.ticks.back().label, "20");  // 10 V is 20 dB V
  view->decibelsAction()->trigger();
  EXPECT_EQ(view->plot().valueAxis.ticks, linear.ticks);

  EXPECT_FALSE(view->plot().frequencyAxis.logarithmic);
  view->logFrequencyAction()->trigger();
  EXPECT_TRUE(view->plot().frequencyAxis.logarithmic);
  EXPECT_GT(view->plot().frequencyAxis.low, 0.0);

  ASSERT_EQ(view->plot().peaks.size(), 1u);
  EXPECT_EQ(view->plot().peaks[0].label, "250 Hz");
  view->peaksAction()->trigger();
  EXPECT_TRUE(view->plot().peaks.empty());
}

TEST_F(SpectrumViewTest, SavesTheImageAsPngAndSvg) {
  const TempDir dir;
  const std::string png = dir.file("view.png");
  ASSERT_EQ(view->saveImage(png), "");
  EXPECT_EQ(readFile(png).bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png)));
  EXPECT_EQ(image.size(), QSize(1112, 564));
  EXPECT_GT(curvePixels(image), 500);  // a line across the 1000 columns

  const std::string svg = dir.file("view.SVG");
  ASSERT_EQ(view->saveImage(svg), "");
  EXPECT_EQ(readFile(svg).bytes.rfind("<?xml", 0), 0u);
  EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);

  const std::string missing = dir.file("missing/view.png");
  EXPECT_EQ(view->saveImage(missing), "Could not open " + missing + ".");
}

// The data points of a column as a fresh session loads them, widened.
std::vector<double> loadedColumn(const std::string& path, int column, float frequency) {
  Session session;
  EXPECT_TRUE(session.readHeader(path).ok());
  EXPECT_TRUE(session.inputData(path, column, frequency).ok());
  const std::vector<float> points = dataPoints(session.sampleSet());
  return std::vector<double>(points.begin(), points.end());
}

SpectralResult expectedEstimate(const std::vector<double>& samples, const SpectralOptions& options) {
  const SpectralOutcome outcome = options.segment == 0 ? periodogram(samples.data(), samples.size(), options)
                                                       : welch(samples.data(), samples.size(), options);
  EXPECT_TRUE(outcome.result.has_value()) << outcome.error;
  return outcome.result.value_or(SpectralResult{});
}

// Lets the estimates under way be made and shown.
void settle(const SpectrumView& view) {
  for (int i = 0; i < 500 && view.reading(); ++i) processEvents(10);
  processEvents(5);
  ASSERT_FALSE(view.reading());
}

void choose(QComboBox* box, const char* text) {
  const int index = box->findText(QString::fromUtf8(text));
  ASSERT_GE(index, 0) << text;
  box->setCurrentIndex(index);
}

TEST(SpectrumViewAnalysis, TheBarPlotsTheChosenEstimateOfTheLoadedSamples) {
  const std::string path = sourceFile("examples/bridge.dat");
  const std::vector<double> samples = loadedColumn(path, 2, 100.0f);
  ASSERT_EQ(samples.size(), 1000u);
  Session session;
  session.fields().inputPath = path;
  session.fields().column = 2;
  session.fields().frequency = 100.0f;
  session.fields().fieldCount = 4;
  QtServices services;
  whenModal<QtDialog>([&](QtDialog& dialog) {
    processEvents(20);
    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    dialog.openSpectrumView();
    processEvents(20);
    SpectrumView* view = dialog.spectrumView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->spectrum(), nullptr);
    const std::vector<PlotPoint> legacyCurve = view->plot().curve;
    const std::string legacyTitle = view->plot().valueAxis.title;
    ASSERT_FALSE(legacyCurve.empty());
    // The legacy spectrum is the default of a short record; the analysis choices wait for the analysis.
    EXPECT_EQ(view->estimateBox()->currentText(), QStringLiteral("Legacy spectrum (legacy file's values)"));
    EXPECT_FALSE(view->windowBox()->isEnabled());
    EXPECT_FALSE(view->segmentBox()->isEnabled());

    choose(view->estimateBox(), "Analysis estimate");
    settle(*view);
    EXPECT_TRUE(view->windowBox()->isEnabled());
    EXPECT_FALSE(view->parameterBox()->isEnabled());  // boxcar has no parameter
    // The command line's periodogram: boxcar, shown in the bar.
    EXPECT_EQ(view->segmentBox()->text(), QStringLiteral("none"));
    EXPECT_EQ(view->windowBox()->currentText(), QStringLiteral("boxcar"));
    SpectralOptions options = periodogramDefaults();
    options.samplingFrequency = 100.0;
    SpectralResult expected = expectedEstimate(samples, options);
    EXPECT_EQ(view->series().values, expected.values);
    EXPECT_EQ(view->series().frequencies, expected.frequencies);
    EXPECT_EQ(view->plot().valueAxis.title, "PSD [(um/m)^2/Hz]");
    EXPECT_NE(view->plot().curve, legacyCurve);

    // Welch's 256-point segments take the command line's hann, shown in the bar.
    view->segmentBox()->setValue(256);
    settle(*view);
    EXPECT_EQ(view->windowBox()->currentText(), QStringLiteral("hann"));
    options = welchDefaults(256);
    options.samplingFrequency = 100.0;
    expected = expectedEstimate(samples, options);
    ASSERT_EQ(view->series().values.size(), 129u);
    EXPECT_EQ(view->series().values, expected.values);
    EXPECT_EQ(view->series().frequencies, expected.frequencies);
    EXPECT_EQ(view->plot().frequencyAxis.high, 50.0);

    // Scaling, detrend and a window with its parameter, one after the other.
    choose(view->scalingBox(), "spectrum");
    settle(*view);
    options.scaling = Scaling::kSpectrum;
    EXPECT_EQ(view->series().values, expectedEstimate(samples, options).values);
    EXPECT_EQ(view->plot().valueAxis.title, "Power [(um/m)^2]");
    choose(view->detrendBox(), "linear");
    settle(*view);
    options.detrend = Detrend::kLinear;
    EXPECT_EQ(view->series().values, expectedEstimate(samples, options).values);
    choose(view->windowBox(), "kaiser");
    EXPECT_TRUE(view->parameterBox()->isEnabled());
    view->parameterBox()->setValue(5.5);
    settle(*view);
    options.window = {WindowKind::kKaiser, 5.5};
    EXPECT_EQ(view->series().values, expectedEstimate(samples, options).values);
    choose(view->windowBox(), "tukey");
    view->parameterBox()->setValue(0.25);
    settle(*view);
    options.window = {WindowKind::kTukey, 0.25};
    EXPECT_EQ(view->series().values, expectedEstimate(samples, options).values);
    EXPECT_EQ(view->analysis().window, options.window);
    EXPECT_TRUE(view->saveDataAction()->isEnabled());  // as the analysis file

    // A window chosen stays when the segment changes.
    view->segmentBox()->setValue(128);
    settle(*view);
    EXPECT_EQ(view->windowBox()->currentText(), QStringLiteral("tukey"));
    view->segmentBox()->setValue(256);
    settle(*view);

    // The accurate transform's magnitudes of the set padded to 1024.
    choose(view->estimateBox(), "Accurate transform (legacy scaling)");
    settle(*view);
    std::vector<Complex> padded(1024);
    for (std::size_t i = 0; i < samples.size(); ++i) padded[i] = Complex(static_cast<float>(samples[i]), 0.0f);
    std::vector<std::complex<double>> accurate;
    ASSERT_TRUE(accurateTransformPlain(padded, accurate));
    ASSERT_EQ(view->series().values.size(), 513u);
    for (std::size_t r = 0; r <= 512; ++r) {
      const double re = accurate[r].real();
      const double im = accurate[r].imag();
      EXPECT_EQ(view->series().values[r], std::sqrt(re * re + im * im)) << r;  // as the accurate file has it
    }
    EXPECT_EQ(view->plot().valueAxis.title, "strain accurate magnitude [um/m]");

    // Back to the legacy spectrum: today's picture again.
    choose(view->estimateBox(), "Legacy spectrum (legacy file's values)");
    settle(*view);
    EXPECT_TRUE(view->series().values.empty());
    EXPECT_EQ(view->plot().curve, legacyCurve);
    EXPECT_EQ(view->plot().valueAxis.title, legacyTitle);
    EXPECT_TRUE(view->saveDataAction()->isEnabled());

    // A failed load keeps the view, estimate and all.
    choose(view->estimateBox(), "Analysis estimate");
    settle(*view);
    const std::vector<double> before = view->series().values;
    const SpectrumViewData* shown = view->spectrum();
    auto* column = qobject_cast<QLineEdit*>(dialog.control(control::columnField));
    column->setText(QStringLiteral("7"));
    std::vector<std::string> messages;
    answerMessages(messages, 2);
    click(dialog, control::inputDataButton);
    processEvents(20);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(view->spectrum(), shown);
    EXPECT_EQ(view->series().values, before);

    // Another column computed: the estimate is of its samples.
    column->setText(QStringLiteral("3"));
    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    processEvents(20);
    settle(*view);
    options.samplingFrequency = 100.0;
    EXPECT_EQ(view->series().values, expectedEstimate(loadedColumn(path, 3, 100.0f), options).values);
    EXPECT_EQ(view->plot().valueAxis.title, "Power [degC^2]");
    click(dialog, control::exitButton);
  });
  EXPECT_EQ(runMainDialog(session, services), 0);
}

// The data the dialog hands over for column 1 (or `column`) of `path` at `frequency`,
// with the session that can still write its spectrum file.
struct Computed {
  Session session;
  std::shared_ptr<SpectrumViewData> data;
};

std::unique_ptr<Computed> computed(const std::string& path, int column, float frequency) {
  auto made = std::make_unique<Computed>();
  made->session.fields().inputPath = path;
  EXPECT_TRUE(made->session.readHeader(path).ok());
  EXPECT_TRUE(made->session.inputData(path, column, frequency).ok());
  std::vector<float> points = dataPoints(made->session.sampleSet());
  EXPECT_TRUE(made->session.compute().ok());
  made->data = std::make_shared<SpectrumViewData>(spectrumViewData(made->session));
  made->data->samples = std::move(points);
  return made;
}

TEST(SpectrumViewReadout, FollowsAChangeOfEstimateAndScaleWithoutAMouseMove) {
  const auto bridge = computed(sourceFile("examples/bridge.dat"), 2, 100.0f);
  SpectrumView view(nullptr);
  view.plotWidget()->setFixedSize(800, 400);
  view.setSpectrum(bridge->data);
  view.show();
  settle(view);
  const QPoint middle(400, 200);
  QTest::mouseMove(view.plotWidget(), middle);
  EXPECT_NE(view.readout().indexOf(QStringLiteral(" um/m")), -1) << view.readout().toStdString();

  choose(view.estimateBox(), "Analysis estimate");
  settle(view);
  EXPECT_NE(view.readout().indexOf(QStringLiteral("(um/m)^2/Hz")), -1) << view.readout().toStdString();
  const QString linear = view.readout();
  view.decibelsAction()->trigger();
  EXPECT_NE(view.readout(), linear);
  EXPECT_NE(view.readout().indexOf(QStringLiteral("dB")), -1) << view.readout().toStdString();

  // Off the plot, the hint.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view.plotWidget(), &leave);
  EXPECT_EQ(view.readout().indexOf(QStringLiteral(" Hz")), -1);
}

TEST(SpectrumViewSave, SaveDataWritesTheCurveShown) {
  const auto bridge = computed(sourceFile("examples/bridge.dat"), 2, 100.0f);
  SpectrumView view(nullptr);
  view.setSpectrum(bridge->data);
  view.show();
  settle(view);
  const TempDir dir;
  // The legacy spectrum: the spectrum file.
  ASSERT_TRUE(view.saveDataAction()->isEnabled());
  ASSERT_EQ(view.saveData(dir.file("legacy.txt"), SpectrumDataFormat::legacy), "");
  EXPECT_EQ(readFile(dir.file("legacy.txt")).bytes.rfind("T: ", 0), 0u);
  // The analysis estimate: the analysis file, its PSD column in the loaded unit.
  choose(view.estimateBox(), "Analysis estimate");
  settle(view);
  ASSERT_TRUE(view.saveDataAction()->isEnabled());
  ASSERT_EQ(view.saveData(dir.file("psd.tsv"), SpectrumDataFormat::legacy), "");
  const std::string psd = readFile(dir.file("psd.tsv")).bytes;
  EXPECT_EQ(psd.rfind("# ", 0), 0u);
  EXPECT_NE(psd.find("frequency [Hz]\tpsd [(um/m)^2/Hz]\t"), std::string::npos);
  EXPECT_NE(psd.find("# window: boxcar"), std::string::npos) << psd.substr(0, 600);
  // The accurate transform: the spectrum file's layout of its own values.
  choose(view.estimateBox(), "Accurate transform (legacy scaling)");
  settle(view);
  ASSERT_EQ(view.saveData(dir.file("accurate.txt"), SpectrumDataFormat::legacy), "");
  const std::string accurate = readFile(dir.file("accurate.txt")).bytes;
  EXPECT_EQ(accurate.rfind("T: ", 0), 0u);
  EXPECT_NE(accurate, readFile(dir.file("legacy.txt")).bytes);
  EXPECT_EQ(accurate.size(), readFile(dir.file("legacy.txt")).bytes.size());
}

TEST(SpectrumViewWorker, TheWindowKeepsRunningWhileAnEstimateIsMade) {
  // A long record: its estimates take long enough that the timer has turns while they run.
  auto data = std::make_shared<SpectrumViewData>();
  data->inputPath = "long.dat";
  data->samplingFrequency = 1000.0;
  const std::size_t count = std::size_t{1} << 21;
  data->samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) data->samples[i] = static_cast<float>((i * 2654435761u) % 1000) / 1000.0f;
  data->frequencies.resize(count / 2 + 1);
  data->magnitudes.assign(count / 2 + 1, 0.0);
  for (std::size_t r = 0; r < data->frequencies.size(); ++r) data->frequencies[r] = r * 1000.0 / count;

  SpectrumView view(nullptr);
  view.show();
  int ticks = 0;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start();
  const auto ticksWhileReading = [&] {
    ticks = 0;
    int during = 0;
    QElapsedTimer clock;
    clock.start();
    while (view.reading() && clock.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      if (view.reading()) during = ticks;
    }
    return during;
  };
  // The first curve of a long record, the accurate transform, is made aside.
  view.setSpectrum(data);
  EXPECT_TRUE(view.reading());
  EXPECT_GE(ticksWhileReading(), 2);
  EXPECT_EQ(view.shownEstimate(), ViewEstimate::accurate);
  ASSERT_EQ(view.series().values.size(), count / 2 + 1);

  // So is the periodogram, the accurate curve shown until it is there.
  choose(view.estimateBox(), "Analysis estimate");
  EXPECT_TRUE(view.reading());
  EXPECT_EQ(view.shownEstimate(), ViewEstimate::accurate);
  EXPECT_GE(ticksWhileReading(), 2);
  EXPECT_EQ(view.shownEstimate(), ViewEstimate::analysis);
  EXPECT_EQ(view.plot().valueAxis.title, "PSD [unit^2/Hz]");

  // A change while one is made: only the last is shown.
  view.segmentBox()->setValue(4096);
  view.segmentBox()->setValue(1024);
  settle(view);
  EXPECT_EQ(view.series().values.size(), 513u);
}

TEST(SpectrumViewTruth, ALongTwoToneRecordShowsOnlyTheTonesByDefault) {
  // 2^18 samples at 25.6 kHz: tones at 1000 Hz and 3120.3 Hz.
  const TempDir dir;
  const double fs = 25600.0;
  const double tones[] = {1000.0, 3120.3};
  std::string text = "T: Two tones\nC: accel\nU: g\n";
  const int count = 1 << 18;
  text.reserve(static_cast<std::size_t>(count) * 16);
  char line[32];
  for (int i = 0; i < count; ++i) {
    const double t = i / fs;
    const double x =
        std::sin(2 * std::numbers::pi * tones[0] * t) + 0.5 * std::sin(2 * std::numbers::pi * tones[1] * t);
    std::snprintf(line, sizeof line, "%.7g\n", x);
    text += line;
  }
  const auto record = computed(dir.write("tones.dat", text), 1, static_cast<float>(fs));
  SpectrumView view(nullptr);
  view.setSpectrum(record->data);
  view.show();
  settle(view);
  const auto farMarkers = [&view, &tones] {
    int far = 0;
    for (const PlotPeak& peak : view.shownPeaks())
      far += std::abs(peak.frequency - tones[0]) > 200.0 && std::abs(peak.frequency - tones[1]) > 200.0;
    return far;
  };

  // The largest value more than 200 Hz from both tones.
  const auto largestFar = [&tones](const std::vector<double>& frequencies, const std::vector<double>& values) {
    double largest = 0.0;
    for (std::size_t r = 0; r < values.size(); ++r) {
      if (std::abs(frequencies[r] - tones[0]) > 200.0 && std::abs(frequencies[r] - tones[1]) > 200.0)
        largest = std::max(largest, values[r]);
    }
    return largest;
  };

  EXPECT_EQ(view.estimateBox()->currentText(), QStringLiteral("Accurate transform (legacy scaling)"));
  ASSERT_EQ(view.shownEstimate(), ViewEstimate::accurate);
  const double accurateFar = largestFar(view.series().frequencies, view.series().values);
  ASSERT_FALSE(view.shownPeaks().empty());
  EXPECT_EQ(farMarkers(), 0);
  EXPECT_EQ(view.plot().peaks.size(), view.shownPeaks().size());
  EXPECT_TRUE(view.curveNote()->isHidden());
  // The markers sit on the curve shown.
  for (const PlotPeak& peak : view.shownPeaks()) {
    const auto& f = view.series().frequencies;
    const std::size_t r = static_cast<std::size_t>(std::lower_bound(f.begin(), f.end(), peak.frequency) - f.begin());
    ASSERT_LT(r, f.size());
    EXPECT_LE(peak.value, std::max(view.series().values[r], view.series().values[r - 1]) * (1 + 1e-12));
  }

  // The legacy spectrum, a click away, with a note on its false lines.
  choose(view.estimateBox(), "Legacy spectrum (legacy file's values)");
  settle(view);
  EXPECT_EQ(view.shownEstimate(), ViewEstimate::legacy);
  // Its line far from the tones stands well above the accurate curve's there: the fault
  // the default curve keeps out of sight.
  EXPECT_GT(largestFar(record->data->frequencies, record->data->magnitudes), 10 * accurateFar);
  EXPECT_FALSE(view.curveNote()->isHidden());
  EXPECT_NE(view.curveNote()->text().indexOf(QStringLiteral("false lines")), -1);

  // For README: the two curves in dB, the view at a usual size.
  if (const char* folder = std::getenv("TAVELO_VIEW_PICTURES"); folder != nullptr && *folder != '\0') {
    view.resize(1100, 640);
    view.decibelsAction()->trigger();
    processEvents(30);
    EXPECT_TRUE(view.grab().save(QString::fromUtf8(folder) + "/view-long-legacy.png"));
    choose(view.estimateBox(), "Accurate transform (legacy scaling)");
    settle(view);
    EXPECT_TRUE(view.grab().save(QString::fromUtf8(folder) + "/view-long-accurate.png"));
  }
}

}  // namespace
}  // namespace tavelo::ui
