#include "ui/qt/spectrum_view.h"

#include <cmath>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "run/messages.h"
#include "output/plot_drawing.h"
#include "output/plot_svg.h"
#include "ui/qt/plot_png.h"
#include "ui/qt/qt_plot_canvas.h"

namespace tavelo::ui {

// The plot itself: paints the view's Plot and passes the mouse on.
class SpectrumPlotWidget final : public QWidget {
 public:
  SpectrumPlotWidget(SpectrumView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
    setCursor(Qt::CrossCursor);
  }

  // The plot changed: it is drawn again at the next paint. Until then, and for every
  // paint between two changes (the rubber band moving over it, an uncovered window), the
  // drawn picture is only copied.
  void plotChanged() {
    stale_ = true;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    if (stale_ || picture_.deviceIndependentSize() != QSizeF(size()) || picture_.devicePixelRatio() != ratio) {
      // At the screen's own resolution, so the lines stay sharp on a dense display.
      picture_ = QImage(size() * ratio, QImage::Format_RGB32);
      picture_.setDevicePixelRatio(ratio);
      picture_.fill(Qt::white);
      QPainter painter(&picture_);
      QtPlotCanvas canvas(painter);
      drawPlot(view_.plot(), canvas);
      stale_ = false;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
  }
  void resizeEvent(QResizeEvent*) override { view_.plotResized(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    view_.pointerMoved(at);
    if (band_ != nullptr && band_->isVisible()) band_->setGeometry(QRect(dragStart_, at).normalized());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      view_.resetZoom();
    } else if (event->button() == Qt::LeftButton) {
      dragStart_ = event->position().toPoint();
      if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, this);
      band_->setGeometry(QRect(dragStart_, QSize()));
      band_->show();
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || band_ == nullptr || !band_->isVisible()) return;
    band_->hide();
    view_.zoomTo(dragStart_, event->position().toPoint());
  }
  void wheelEvent(QWheelEvent* event) override {
    // One notch of a common wheel is 120 eighths of a degree.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0) view_.zoomAt(event->position().toPoint(), steps, event->modifiers() & Qt::ShiftModifier);
    event->accept();
  }

 private:
  SpectrumView& view_;
  QImage picture_;
  bool stale_ = true;
  QRubberBand* band_ = nullptr;
  QPoint dragStart_;
};

namespace {

constexpr double kZoomPerStep = 0.8;
constexpr int kWindowKinds = 9;
// The parameter a window starts with when chosen: kaiser's beta, tukey's alpha.
constexpr double kKaiserBeta = 8.6;
constexpr double kTukeyAlpha = 0.5;
constexpr int kLongestSegment = 1 << 24;
const char* const kHint =
    "Drag a rectangle or turn the wheel to zoom (Shift: both axes); right-click or Home shows all";

QString fromBytes(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toBytes(const QString& text) { return text.toUtf8().toStdString(); }

bool endsWith(const std::string& path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = path[path.size() - ending.size() + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ending[i]) return false;
  }
  return true;
}

}  // namespace

QString spectrumViewTitle(const SpectrumViewData* spectrum) {
  if (spectrum == nullptr) return QStringLiteral("Tavelo spectrum");
  return QStringLiteral("Tavelo spectrum - ") + QFileInfo(fromBytes(spectrum->inputPath)).fileName();
}

SpectrumView::SpectrumView(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toolbar = new QToolBar(this);
  decibels_ = toolbar->addAction(QStringLiteral("dB"));
  decibels_->setCheckable(true);
  decibels_->setToolTip(QStringLiteral("Magnitude in decibels or linear"));
  logFrequency_ = toolbar->addAction(QStringLiteral("Log frequency"));
  logFrequency_->setCheckable(true);
  logFrequency_->setToolTip(QStringLiteral("Frequency axis logarithmic or linear"));
  peaks_ = toolbar->addAction(QStringLiteral("Peaks"));
  peaks_->setCheckable(true);
  peaks_->setChecked(true);
  peaks_->setToolTip(QStringLiteral("Peak markers on or off"));
  toolbar->addSeparator();
  reset_ = toolbar->addAction(QStringLiteral("Show all"));
  reset_->setToolTip(QStringLiteral("Undo the zoom (Home)"));
  toolbar->addSeparator();
  saveImage_ = toolbar->addAction(QStringLiteral("Save image..."));
  saveData_ = toolbar->addAction(QStringLiteral("Save data..."));
  layout->addWidget(toolbar);

  auto* analysisBar = new QToolBar(this);
  estimate_ = new QComboBox(analysisBar);
  estimate_->addItem(QStringLiteral("Legacy spectrum"), static_cast<int>(ViewEstimate::legacy));
  estimate_->addItem(QStringLiteral("Analysis estimate"), static_cast<int>(ViewEstimate::analysis));
  estimate_->addItem(QStringLiteral("Accurate transform"), static_cast<int>(ViewEstimate::accurate));
  estimate_->setToolTip(
      QStringLiteral("The legacy magnitude spectrum, the periodogram or Welch estimate of the loaded samples, or the "
                     "magnitudes of the accurate transform"));
  analysisBar->addWidget(estimate_);
  analysisBar->addSeparator();
  analysisBar->addWidget(new QLabel(QStringLiteral(" Window "), analysisBar));
  window_ = new QComboBox(analysisBar);
  for (int kind = 0; kind < kWindowKinds; ++kind)
    window_->addItem(QString::fromUtf8(windowName(static_cast<WindowKind>(kind))), kind);
  window_->setCurrentIndex(static_cast<int>(analysis_.window.kind));
  analysisBar->addWidget(window_);
  parameter_ = new QDoubleSpinBox(analysisBar);
  parameter_->setDecimals(3);
  parameter_->setRange(0.0, 700.0);
  parameter_->setKeyboardTracking(false);
  parameter_->setToolTip(QStringLiteral("Kaiser's beta (0 to 700) or tukey's alpha (0 to 1)"));
  analysisBar->addWidget(parameter_);
  analysisBar->addWidget(new QLabel(QStringLiteral(" Detrend "), analysisBar));
  detrend_ = new QComboBox(analysisBar);
  for (Detrend d : {Detrend::kNone, Detrend::kConstant, Detrend::kLinear})
    detrend_->addItem(QString::fromUtf8(detrendName(d)), static_cast<int>(d));
  detrend_->setCurrentIndex(static_cast<int>(analysis_.detrend));
  analysisBar->addWidget(detrend_);
  analysisBar->addWidget(new QLabel(QStringLiteral(" Scaling "), analysisBar));
  scaling_ = new QComboBox(analysisBar);
  for (Scaling c : {Scaling::kDensity, Scaling::kSpectrum})
    scaling_->addItem(QString::fromUtf8(scalingName(c)), static_cast<int>(c));
  analysisBar->addWidget(scaling_);
  analysisBar->addWidget(new QLabel(QStringLiteral(" Segment "), analysisBar));
  segment_ = new QSpinBox(analysisBar);
  segment_->setRange(0, kLongestSegment);
  segment_->setSpecialValueText(QStringLiteral("none"));
  // A typed length is taken on Enter or leaving the box, not at each digit: every change
  // estimates the whole record anew.
  segment_->setKeyboardTracking(false);
  segment_->setToolTip(QStringLiteral("Welch's segment length; none: the periodogram of all the samples"));
  analysisBar->addWidget(segment_);
  layout->addWidget(analysisBar);

  plotWidget_ = new SpectrumPlotWidget(*this, this);
  layout->addWidget(plotWidget_, 1);
  readout_ = new QLabel(QString::fromUtf8(kHint), this);
  readout_->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(readout_);

  connect(decibels_, &QAction::toggled, this, [this](bool on) {
    settings_.decibels = on;
    settings_.valueRange.reset();  // the values' units change
    rebuild();
  });
  connect(logFrequency_, &QAction::toggled, this, [this](bool on) {
    settings_.logFrequency = on;
    rebuild();
  });
  connect(peaks_, &QAction::toggled, this, [this](bool on) {
    settings_.showPeaks = on;
    rebuild();
  });
  connect(estimate_, &QComboBox::currentIndexChanged, this, [this] { readAnalysisBar(); });
  connect(window_, &QComboBox::currentIndexChanged, this, [this] {
    // A window with a parameter starts from a usual value of it.
    const auto kind = static_cast<WindowKind>(window_->currentData().toInt());
    const QSignalBlocker quiet(parameter_);
    parameter_->setRange(0.0, kind == WindowKind::kTukey ? 1.0 : 700.0);
    if (kind == WindowKind::kKaiser) parameter_->setValue(kKaiserBeta);
    if (kind == WindowKind::kTukey) parameter_->setValue(kTukeyAlpha);
    readAnalysisBar();
  });
  connect(parameter_, &QDoubleSpinBox::valueChanged, this, [this] { readAnalysisBar(); });
  connect(detrend_, &QComboBox::currentIndexChanged, this, [this] { readAnalysisBar(); });
  connect(scaling_, &QComboBox::currentIndexChanged, this, [this] { readAnalysisBar(); });
  connect(segment_, &QSpinBox::valueChanged, this, [this] { readAnalysisBar(); });
  connect(reset_, &QAction::triggered, this, [this] { resetZoom(); });
  connect(saveImage_, &QAction::triggered, this, [this] { chooseImageFile(); });
  connect(saveData_, &QAction::triggered, this, [this] { chooseDataFile(); });

  setWindowTitle(spectrumViewTitle(nullptr));
  resize(1000, 620);
  readAnalysisBar();
}

QWidget* SpectrumView::plotWidget() const { return plotWidget_; }

void SpectrumView::setSpectrum(std::shared_ptr<const SpectrumViewData> spectrum) {
  // Another file starts with all of it shown; the same file, computed again, keeps the zoom.
  if (spectrum == nullptr || data_ == nullptr || spectrum->inputPath != data_->inputPath)
    settings_ = tavelo::resetZoom(settings_);
  data_ = std::move(spectrum);
  setWindowTitle(spectrumViewTitle(data_.get()));
  refreshEstimate();
}

void SpectrumView::readAnalysisBar() {
  ViewAnalysis chosen;
  chosen.estimate = static_cast<ViewEstimate>(estimate_->currentData().toInt());
  chosen.window.kind = static_cast<WindowKind>(window_->currentData().toInt());
  chosen.window.parameter = windowHasParameter(chosen.window.kind) ? parameter_->value() : 0.0;
  chosen.detrend = static_cast<Detrend>(detrend_->currentData().toInt());
  chosen.scaling = static_cast<Scaling>(scaling_->currentData().toInt());
  chosen.segment = static_cast<std::size_t>(segment_->value());
  const bool analysis = chosen.estimate == ViewEstimate::analysis;
  for (QWidget* control : {static_cast<QWidget*>(window_), static_cast<QWidget*>(detrend_),
                           static_cast<QWidget*>(scaling_), static_cast<QWidget*>(segment_)})
    control->setEnabled(analysis);
  parameter_->setEnabled(analysis && windowHasParameter(chosen.window.kind));
  if (chosen == analysis_) {
    rebuild();
    return;
  }
  // Another estimate has other values, often other units: the value axis is fitted anew.
  if (chosen.estimate != analysis_.estimate || chosen.scaling != analysis_.scaling) settings_.valueRange.reset();
  analysis_ = chosen;
  refreshEstimate();
}

void SpectrumView::refreshEstimate() {
  series_ = {};
  if (data_ != nullptr && analysis_.estimate != ViewEstimate::legacy) {
    if (data_->samples.empty()) {
      series_.error = "The loaded samples are not at hand for this estimate";
    } else {
      // The padded length of the legacy set: its spectrum has N / 2 + 1 bins.
      const std::size_t padded = data_->magnitudes.size() < 2 ? 0 : 2 * (data_->magnitudes.size() - 1);
      series_ =
          analysisPlotData(data_->samples, data_->samplingFrequency, analysis_, data_->label, data_->unit, padded);
    }
  }
  // The spectrum file holds the legacy spectrum: it is offered while that is plotted.
  saveData_->setEnabled(data_ != nullptr && static_cast<bool>(data_->save) &&
                        analysis_.estimate == ViewEstimate::legacy);
  rebuild();
}

PlotSpectrum SpectrumView::shownSpectrum() const {
  if (data_ == nullptr) return {};
  PlotSpectrum spectrum = data_->plotSpectrum();
  if (analysis_.estimate == ViewEstimate::legacy) return spectrum;
  spectrum.frequencies = series_.frequencies;
  spectrum.values = series_.values;
  spectrum.valueName = series_.valueName;
  spectrum.valueUnit = series_.valueUnit;
  spectrum.power = series_.power;
  return spectrum;
}

std::span<const PlotPeak> SpectrumView::shownPeaks() const {
  if (data_ == nullptr) return {};
  if (analysis_.estimate == ViewEstimate::legacy) return data_->peaks;
  return series_.peaks;
}

void SpectrumView::rebuild() {
  settings_.width = plotWidget_->width();
  settings_.height = plotWidget_->height();
  plot_ = buildPlot(shownSpectrum(), settings_, shownPeaks());
  if (data_ == nullptr)
    plot_.note = messages::kNoSpectrumYet;
  else if (!series_.error.empty())
    plot_.note = series_.error;
  plotWidget_->plotChanged();
}

void SpectrumView::plotResized() { rebuild(); }

void SpectrumView::pointerMoved(QPoint at) {
  const std::string text = cursorReadout(plot_, at.x() + 0.5, at.y() + 0.5);
  readout_->setText(text.empty() ? QString::fromUtf8(kHint) : fromBytes(text));
}

void SpectrumView::zoomTo(QPoint from, QPoint to) {
  // A pixel's centre is half a pixel in from its corner.
  settings_ = zoomToRectangle(plot_, settings_, {from.x() + 0.5, from.y() + 0.5}, {to.x() + 0.5, to.y() + 0.5});
  rebuild();
}

void SpectrumView::zoomAt(QPoint at, double steps, bool bothAxes) {
  settings_ = zoomAround(plot_, settings_, {at.x() + 0.5, at.y() + 0.5}, std::pow(kZoomPerStep, steps), bothAxes);
  rebuild();
}

void SpectrumView::resetZoom() {
  settings_ = tavelo::resetZoom(settings_);
  rebuild();
}

void SpectrumView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Home) {
    resetZoom();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

std::string SpectrumView::saveImage(const std::string& path) const {
  const PlotSpectrum spectrum = shownSpectrum();
  const std::span<const PlotPeak> peaks = shownPeaks();
  const OutputFile::Status status = endsWith(path, ".svg") ? writePlotSvg(path, spectrum, settings_, peaks)
                                                           : writePlotPng(path, spectrum, settings_, peaks);
  return outputMessage(status, path);
}

std::string SpectrumView::saveData(const std::string& path, SpectrumDataFormat format) const {
  if (data_ == nullptr || !data_->save) return "";
  if (endsWith(path, ".csv")) format = SpectrumDataFormat::csv;
  return data_->save(*data_, path, format);
}

void SpectrumView::chooseImageFile() {
  QString filter;
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save image"), QString(),
                                                    QStringLiteral("PNG image (*.png);;SVG image (*.svg)"), &filter);
  if (path.isEmpty()) return;
  std::string file = toBytes(path);
  // A name without its ending gets the one of the chosen kind.
  if (!endsWith(file, ".png") && !endsWith(file, ".svg")) file += filter.contains("svg") ? ".svg" : ".png";
  showProblem(saveImage(file));
}

void SpectrumView::chooseDataFile() {
  QString filter;
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save data"), QString(),
                                   QStringLiteral("Spectrum file (*.txt *.dat);;CSV (*.csv)"), &filter);
  if (path.isEmpty()) return;
  const SpectrumDataFormat format =
      filter.startsWith(QStringLiteral("CSV")) ? SpectrumDataFormat::csv : SpectrumDataFormat::legacy;
  showProblem(saveData(toBytes(path), format));
}

void SpectrumView::showProblem(const std::string& message) {
  if (message.empty()) return;
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), fromBytes(message), QMessageBox::Ok, this);
  box.exec();
}

}  // namespace tavelo::ui
