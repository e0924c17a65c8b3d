#include "ui/qt/spectrum_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "run/messages.h"
#include "output/heat_map_drawing.h"
#include "output/plot_drawing.h"
#include "output/plot_figure_drawing.h"
#include "output/plot_svg.h"
#include "ui/qt/plot_png.h"
#include "ui/qt/qt_plot_canvas.h"
#include "ui/shown_data_file.h"

namespace tavelo::ui {

// A picture of the view under the mouse, kept drawn: it is drawn again only when it
// changed or the widget's size or pixel ratio did, and every paint between (the rubber
// band moving over it, an uncovered window) only copies it.
class CachedPictureWidget : public QWidget {
 public:
  explicit CachedPictureWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
    setCursor(Qt::CrossCursor);
  }

  // What the picture shows changed: it is drawn again at the next paint.
  void changed() {
    stale_ = true;
    update();
  }

 protected:
  virtual void draw(QtPlotCanvas& canvas) = 0;

  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    if (stale_ || picture_.deviceIndependentSize() != QSizeF(size()) || picture_.devicePixelRatio() != ratio) {
      // At the screen's own resolution, so the lines stay sharp on a dense display.
      picture_ = QImage(size() * ratio, QImage::Format_RGB32);
      picture_.setDevicePixelRatio(ratio);
      picture_.fill(Qt::white);
      QPainter painter(&picture_);
      QtPlotCanvas canvas(painter);
      draw(canvas);
      stale_ = false;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
  bool stale_ = true;
};

// The plot itself: paints the view's Plot and passes the mouse on.
class SpectrumPlotWidget final : public CachedPictureWidget {
 public:
  SpectrumPlotWidget(SpectrumView& view, QWidget* parent) : CachedPictureWidget(parent), view_(view) {}

 protected:
  void draw(QtPlotCanvas& canvas) override {
    if (view_.showsChannels())
      drawFigure(view_.figure(), canvas);
    else
      drawPlot(view_.plot(), canvas);
  }
  void resizeEvent(QResizeEvent*) override { view_.plotResized(); }
  void leaveEvent(QEvent*) override { view_.pointerLeft(); }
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
  QRubberBand* band_ = nullptr;
  QPoint dragStart_;
};

// The spectrogram tab's picture: paints the view's heat map and reports the mouse.
class HeatMapWidget final : public CachedPictureWidget {
 public:
  HeatMapWidget(SpectrumView& view, QWidget* parent) : CachedPictureWidget(parent), view_(view) {}

 protected:
  void draw(QtPlotCanvas& canvas) override { drawHeatMap(view_.heatMap(), canvas); }
  void resizeEvent(QResizeEvent*) override { view_.heatMapResized(); }
  void leaveEvent(QEvent*) override { view_.heatMapPointerLeft(); }
  void mouseMoveEvent(QMouseEvent* event) override { view_.heatMapPointerMoved(event->position().toPoint()); }

 private:
  SpectrumView& view_;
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
const char* const kHeatMapHint = "The time, frequency and level under the cursor show here";
constexpr int kSpectrumTab = 0;
constexpr int kSpectrogramTab = 1;
// The reference box's "none".
constexpr int kNoReference = 0;
// The size the view asks for, where the screen has room.
constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 660;
const char* const kFalseLinesNote =
    "The legacy transform's rounding adds false lines at this length; the accurate transform shows the signal.";

// The padded length of the data's legacy set: its spectrum has N / 2 + 1 bins.
std::size_t paddedLength(const SpectrumViewData& data) {
  return data.magnitudes.size() < 2 ? 0 : 2 * (data.magnitudes.size() - 1);
}

// The panel under a pixel of a figure as a one-panel plot, for the zoom's mapping.
Plot panelPlot(const PlotFigure& figure, const PlotPanel& panel) {
  Plot plot;
  plot.width = figure.width;
  plot.height = figure.height;
  plot.area = panel.area;
  plot.frequencyAxis = panel.frequencyAxis;
  plot.valueAxis = panel.valueAxis;
  return plot;
}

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
  estimate_->addItem(QStringLiteral("Legacy spectrum (legacy file's values)"), static_cast<int>(ViewEstimate::legacy));
  estimate_->addItem(QStringLiteral("Analysis estimate"), static_cast<int>(ViewEstimate::analysis));
  estimate_->addItem(QStringLiteral("Accurate transform (legacy scaling)"), static_cast<int>(ViewEstimate::accurate));
  estimate_->setToolTip(
      QStringLiteral("The legacy magnitude spectrum as the spectrum file holds it, the periodogram or Welch estimate "
                     "of the loaded samples, or the magnitudes of the accurate transform, scaled as the legacy "
                     "file's"));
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

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  auto* spectrumPage = new QWidget(tabs_);
  auto* spectrumLayout = new QVBoxLayout(spectrumPage);
  spectrumLayout->setContentsMargins(0, 0, 0, 0);
  spectrumLayout->setSpacing(0);
  plotWidget_ = new SpectrumPlotWidget(*this, spectrumPage);
  spectrumLayout->addWidget(plotWidget_, 1);
  curveNote_ = new QLabel(QString::fromUtf8(kFalseLinesNote), spectrumPage);
  curveNote_->setWordWrap(true);
  curveNote_->setContentsMargins(6, 3, 6, 0);
  curveNote_->setStyleSheet(QStringLiteral("font-weight: bold"));
  curveNote_->hide();
  spectrumLayout->addWidget(curveNote_);
  readout_ = new QLabel(QString::fromUtf8(kHint), spectrumPage);
  readout_->setContentsMargins(6, 3, 6, 3);
  spectrumLayout->addWidget(readout_);
  tabs_->addTab(spectrumPage, QStringLiteral("Spectrum"));
  auto* spectrogramPage = new QWidget(tabs_);
  auto* spectrogramLayout = new QVBoxLayout(spectrogramPage);
  spectrogramLayout->setContentsMargins(0, 0, 0, 0);
  spectrogramLayout->setSpacing(0);
  heatMapWidget_ = new HeatMapWidget(*this, spectrogramPage);
  spectrogramLayout->addWidget(heatMapWidget_, 1);
  heatReadout_ = new QLabel(QString::fromUtf8(kHeatMapHint), spectrogramPage);
  heatReadout_->setContentsMargins(6, 3, 6, 3);
  spectrogramLayout->addWidget(heatReadout_);
  tabs_->addTab(spectrogramPage, QStringLiteral("Spectrogram"));
  middle->addWidget(tabs_, 1);

  auto* side = new QWidget(this);
  side->setFixedWidth(200);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(6, 6, 6, 6);
  sideLayout->addWidget(new QLabel(QStringLiteral("Channels"), side));
  channels_ = new QListWidget(side);
  channels_->setToolTip(QStringLiteral("The input file's columns: the checked ones are plotted"));
  sideLayout->addWidget(channels_, 1);
  sideLayout->addWidget(new QLabel(QStringLiteral("Reference"), side));
  reference_ = new QComboBox(side);
  reference_->addItem(QStringLiteral("none"), kNoReference);
  reference_->setToolTip(QStringLiteral("A reference channel: H1 against it (a Bode plot) and the coherence"));
  sideLayout->addWidget(reference_);
  channelNote_ = new QLabel(side);
  channelNote_->setWordWrap(true);
  sideLayout->addWidget(channelNote_);
  middle->addWidget(side);
  layout->addLayout(middle, 1);

  connect(decibels_, &QAction::toggled, this, [this](bool on) {
    settings_.decibels = on;
    settings_.valueRange.reset();  // the values' units change
    rebuild();
  });
  connect(logFrequency_, &QAction::toggled, this, [this](bool on) {
    settings_.logFrequency = on;
    rebuild();
    // The heat map's rows follow the frequency axis.
    if (tabs_->currentIndex() == kSpectrogramTab)
      refreshSpectrogram();
    else
      spectrogram_.reset();
  });
  connect(peaks_, &QAction::toggled, this, [this](bool on) {
    settings_.showPeaks = on;
    rebuild();
  });
  connect(estimate_, &QComboBox::currentIndexChanged, this, [this] {
    estimateChosen_ = true;
    readAnalysisBar();
  });
  connect(window_, &QComboBox::currentIndexChanged, this, [this] {
    if (tabs_->currentIndex() == kSpectrumTab) windowChosen_ = true;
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
  connect(segment_, &QSpinBox::valueChanged, this, [this](int segment) {
    // Until a window is chosen, the estimate takes the command line's: boxcar for the
    // periodogram, hann for Welch's.
    if (tabs_->currentIndex() == kSpectrumTab && !windowChosen_) {
      const QSignalBlocker quiet(window_);
      window_->setCurrentIndex(
          window_->findData(static_cast<int>(defaultWindow(static_cast<std::size_t>(segment)).kind)));
    }
    readAnalysisBar();
  });
  connect(reset_, &QAction::triggered, this, [this] { resetZoom(); });
  connect(saveImage_, &QAction::triggered, this, [this] { chooseImageFile(); });
  connect(saveData_, &QAction::triggered, this, [this] { chooseDataFile(); });
  connect(channels_, &QListWidget::itemChanged, this, [this] { readChoice(); });
  connect(reference_, &QComboBox::currentIndexChanged, this, [this] { readChoice(); });
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { showTab(index); });

  setWindowTitle(spectrumViewTitle(nullptr));
  resize(kPreferredWidth, kPreferredHeight);
  fitToScreen();
  readAnalysisBar();
}

SpectrumView::~SpectrumView() {
  for (auto& [id, worker] : workers_) worker.join();
}

QWidget* SpectrumView::plotWidget() const { return plotWidget_; }
QWidget* SpectrumView::heatMapWidget() const { return heatMapWidget_; }

template <class Work, class Done>
void SpectrumView::runAside(int& generation, Work work, Done done) {
  const int mine = ++generation;
  const int id = nextWorker_++;
  // The thread touches nothing of the view but the posting: the result is handed over on
  // the window's thread, and the destructor waits for every thread still running.
  workers_.emplace(id, std::thread([this, &generation, mine, id, work = std::move(work), done = std::move(done)] {
                     auto result = std::make_shared<decltype(work())>(work());
                     QMetaObject::invokeMethod(
                         this,
                         [this, &generation, mine, id, result, done] {
                           workers_.at(id).join();
                           workers_.erase(id);
                           if (mine == generation) done(std::move(*result));
                         },
                         Qt::QueuedConnection);
                   }));
}

void SpectrumView::setSpectrum(std::shared_ptr<const SpectrumViewData> spectrum) {
  // Another file starts with all of it shown; the same file, computed again, keeps the zoom.
  if (spectrum == nullptr || data_ == nullptr || spectrum->inputPath != data_->inputPath)
    settings_ = tavelo::resetZoom(settings_);
  const int loadedBefore = data_ == nullptr ? 0 : data_->column;
  data_ = std::move(spectrum);
  setWindowTitle(spectrumViewTitle(data_.get()));
  legacyPeaks_ = data_ == nullptr
                     ? std::vector<PlotPeak>()
                     : markedPeaks(peaksOnCurve(data_->peaks, data_->frequencies, data_->magnitudes), false);
  if (data_ != nullptr && !estimateChosen_) {
    // The curve a long record starts with is the accurate transform's, free of the
    // legacy transform's false lines.
    const QSignalBlocker quiet(estimate_);
    estimate_->setCurrentIndex(estimate_->findData(static_cast<int>(defaultEstimate(paddedLength(*data_)))));
    if (tabs_->currentIndex() == kSpectrumTab) {
      analysis_.estimate = static_cast<ViewEstimate>(estimate_->currentData().toInt());
      enableBar(barSettings());
    }
  }
  spectrogram_.reset();
  if (data_ == nullptr || data_->inputPath != listedPath_) {
    readChannelList();
  } else if (data_->column != loadedBefore) {
    // Another column loaded from the same file: it alone is shown, as at the start.
    const QSignalBlocker quiet(channels_);
    for (int row = 0; row < channels_->count(); ++row) {
      QListWidgetItem* item = channels_->item(row);
      item->setCheckState(item->data(Qt::UserRole).toInt() == data_->column ? Qt::Checked : Qt::Unchecked);
    }
  }
  // The channels are read again (the file may have changed since the last read), with
  // the estimate chosen for them.
  channelSamples_.reset();
  readChoice();
  if (tabs_->currentIndex() == kSpectrogramTab) refreshSpectrogram();
}

void SpectrumView::readChannelList() {
  {
    const QSignalBlocker quietList(channels_);
    const QSignalBlocker quietReference(reference_);
    channels_->clear();
    while (reference_->count() > 1) reference_->removeItem(1);
    reference_->setCurrentIndex(0);
  }
  listedPath_ = data_ == nullptr ? std::string() : data_->inputPath;
  channelNote_->clear();
  if (data_ == nullptr) {
    ++listGeneration_;  // a read still running is of no use now
    return;
  }
  channelNote_->setText(QStringLiteral("Reading the channels..."));
  runAside(
      listGeneration_, [path = data_->inputPath] { return tavelo::ui::readChannelList(path); },
      [this](ViewChannelList list) { fillChannelList(list); });
}

void SpectrumView::fillChannelList(const ViewChannelList& list) {
  channelNote_->setText(fromBytes(list.error));
  {
    const QSignalBlocker quietList(channels_);
    const QSignalBlocker quietReference(reference_);
    for (const ViewChannel& channel : list.channels) {
      auto* item = new QListWidgetItem(fromBytes(channelLabel(channel)), channels_);
      item->setData(Qt::UserRole, channel.column);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(data_ != nullptr && channel.column == data_->column ? Qt::Checked : Qt::Unchecked);
      reference_->addItem(fromBytes(channelLabel(channel)), channel.column);
    }
  }
  readChoice();
}

void SpectrumView::readChoice() {
  ChannelChoice chosen;
  for (int row = 0; row < channels_->count(); ++row) {
    const QListWidgetItem* item = channels_->item(row);
    if (item->checkState() == Qt::Checked) chosen.shown.push_back(item->data(Qt::UserRole).toInt());
  }
  if (const int reference = reference_->currentData().toInt(); reference != kNoReference) chosen.reference = reference;
  // Until the list is there, and while it shows the loaded column alone, the view shows
  // that column as the dialog loaded it.
  const bool loadedAlone = data_ != nullptr && chosen.shown == std::vector<int>{data_->column} && !chosen.reference;
  const bool channels = data_ != nullptr && channels_->count() > 0 && !loadedAlone;
  const bool turnToH1 = channels && chosen.reference && chosen.reference != choice_.reference;
  const bool changed = chosen != choice_ || channels != channelMode_ || channelSamples_ == nullptr;
  if (channels != channelMode_) settings_.valueRange.reset();  // other values, other units
  choice_ = std::move(chosen);
  channelMode_ = channels;
  if (!changed) return;

  const ViewEstimate before = analysis_.estimate;
  offerEstimates(turnToH1);
  analysis_.estimate = static_cast<ViewEstimate>(estimate_->currentData().toInt());
  if (analysis_.estimate != before) settings_.valueRange.reset();
  if (tabs_->currentIndex() == kSpectrumTab) enableBar(barSettings());
  if (channelMode_) {
    readChannels();
  } else {
    ++readGeneration_;  // a read or estimate still running is of no use now
    ++estimateGeneration_;
    channelSamples_.reset();
    traces_ = {};
    channelNote_->clear();
    refreshEstimate();
  }
}

void SpectrumView::offerEstimates(bool turnToH1) {
  // H1 and coherence come with a reference; the legacy spectrum and the accurate
  // transform are of the loaded column alone.
  const QSignalBlocker quiet(estimate_);
  const auto indexOf = [this](ViewEstimate e) { return estimate_->findData(static_cast<int>(e)); };
  if (choice_.reference && indexOf(ViewEstimate::h1) < 0) {
    estimate_->addItem(QStringLiteral("H1 (Bode plot)"), static_cast<int>(ViewEstimate::h1));
    estimate_->addItem(QStringLiteral("Coherence"), static_cast<int>(ViewEstimate::coherence));
  }
  if (!choice_.reference && indexOf(ViewEstimate::h1) >= 0) {
    const auto current = static_cast<ViewEstimate>(estimate_->currentData().toInt());
    if (current == ViewEstimate::h1 || current == ViewEstimate::coherence)
      estimate_->setCurrentIndex(indexOf(ViewEstimate::analysis));
    estimate_->removeItem(indexOf(ViewEstimate::coherence));
    estimate_->removeItem(indexOf(ViewEstimate::h1));
  }
  auto* model = qobject_cast<QStandardItemModel*>(estimate_->model());
  for (ViewEstimate single : {ViewEstimate::legacy, ViewEstimate::accurate}) {
    if (model != nullptr) model->item(indexOf(single))->setEnabled(!channelMode_);
  }
  const auto current = static_cast<ViewEstimate>(estimate_->currentData().toInt());
  if (turnToH1)
    estimate_->setCurrentIndex(indexOf(ViewEstimate::h1));
  else if (channelMode_ && (current == ViewEstimate::legacy || current == ViewEstimate::accurate))
    estimate_->setCurrentIndex(indexOf(ViewEstimate::analysis));
}

void SpectrumView::readChannels() {
  channelSamples_.reset();
  ++estimateGeneration_;  // an estimate of the samples read before is of no use now
  traces_ = {};
  traces_.error = "Reading the channels...";
  channelNote_->setText(QString::fromUtf8(traces_.error));
  saveData_->setEnabled(false);
  curveNote_->hide();
  rebuild();
  // The read and the first estimate, off the window's thread.
  struct Read {
    std::shared_ptr<const ChannelSamples> samples;
    ViewAnalysis settings;
    ViewTraces traces;
  };
  runAside(
      readGeneration_,
      [path = data_->inputPath, choice = choice_, frequency = data_->samplingFrequency, settings = analysis_] {
        Read read{std::make_shared<const ChannelSamples>(readChannelSamples(path, choice, frequency)), settings, {}};
        read.traces = channelTraces(*read.samples, settings);
        return read;
      },
      [this](Read read) {
        channelNote_->clear();
        channelSamples_ = std::move(read.samples);
        if (read.settings == analysis_) {
          traces_ = std::move(read.traces);
          rebuild();
        } else {
          refreshTraces();
        }
      });
}

void SpectrumView::refreshTraces() {
  saveData_->setEnabled(false);  // the spectrum file holds the loaded column's legacy spectrum
  curveNote_->hide();
  if (channelSamples_ == nullptr) {
    rebuild();  // the read under way brings its estimate
    return;
  }
  // The estimate of the samples at hand, off the window's thread; the figure shown stays
  // until it is there.
  runAside(
      estimateGeneration_,
      [samples = channelSamples_, settings = analysis_] { return channelTraces(*samples, settings); },
      [this](ViewTraces traces) {
        traces_ = std::move(traces);
        rebuild();
      });
  rebuild();
}

void SpectrumView::setBar(const ViewAnalysis& settings) {
  const QSignalBlocker quietWindow(window_);
  const QSignalBlocker quietParameter(parameter_);
  const QSignalBlocker quietDetrend(detrend_);
  const QSignalBlocker quietScaling(scaling_);
  const QSignalBlocker quietSegment(segment_);
  window_->setCurrentIndex(window_->findData(static_cast<int>(settings.window.kind)));
  parameter_->setRange(0.0, settings.window.kind == WindowKind::kTukey ? 1.0 : 700.0);
  parameter_->setValue(settings.window.parameter);
  detrend_->setCurrentIndex(detrend_->findData(static_cast<int>(settings.detrend)));
  scaling_->setCurrentIndex(scaling_->findData(static_cast<int>(settings.scaling)));
  segment_->setValue(static_cast<int>(settings.segment));
}

void SpectrumView::showTab(int index) {
  // Each tab keeps its own bar: the spectrogram starts from its own defaults.
  if (index == kSpectrogramTab) {
    setBar(spectrogramAnalysis_);
    segment_->setSpecialValueText(QString());
    segment_->setMinimum(1);
  } else {
    segment_->setMinimum(0);
    segment_->setSpecialValueText(QStringLiteral("none"));
    setBar(analysis_);
  }
  readAnalysisBar();
}

ViewAnalysis SpectrumView::barSettings() const {
  ViewAnalysis chosen;
  chosen.estimate = static_cast<ViewEstimate>(estimate_->currentData().toInt());
  chosen.window.kind = static_cast<WindowKind>(window_->currentData().toInt());
  chosen.window.parameter = windowHasParameter(chosen.window.kind) ? parameter_->value() : 0.0;
  chosen.detrend = static_cast<Detrend>(detrend_->currentData().toInt());
  chosen.scaling = static_cast<Scaling>(scaling_->currentData().toInt());
  chosen.segment = static_cast<std::size_t>(segment_->value());
  return chosen;
}

void SpectrumView::enableBar(const ViewAnalysis& chosen) {
  // The spectrogram takes every choice but the estimate; the spectrum tab's legacy
  // spectrum and accurate transform take none.
  const bool spectrogram = tabs_->currentIndex() == kSpectrogramTab;
  estimate_->setEnabled(!spectrogram);
  const bool analysis =
      spectrogram || (chosen.estimate != ViewEstimate::legacy && chosen.estimate != ViewEstimate::accurate);
  for (QWidget* control : {static_cast<QWidget*>(window_), static_cast<QWidget*>(detrend_),
                           static_cast<QWidget*>(scaling_), static_cast<QWidget*>(segment_)})
    control->setEnabled(analysis);
  parameter_->setEnabled(analysis && windowHasParameter(chosen.window.kind));
}

void SpectrumView::readAnalysisBar() {
  ViewAnalysis chosen = barSettings();
  if (channelMode_ && (chosen.estimate == ViewEstimate::legacy || chosen.estimate == ViewEstimate::accurate)) {
    // Of the loaded column alone: the channels keep the analysis estimate.
    const QSignalBlocker quiet(estimate_);
    estimate_->setCurrentIndex(estimate_->findData(static_cast<int>(ViewEstimate::analysis)));
    chosen.estimate = ViewEstimate::analysis;
  }
  enableBar(chosen);
  if (tabs_->currentIndex() == kSpectrogramTab) {
    chosen.estimate = ViewEstimate::analysis;
    if (chosen == spectrogramAnalysis_ && spectrogram_) return;
    spectrogramAnalysis_ = chosen;
    refreshSpectrogram();
    return;
  }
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
  if (channelMode_) {
    refreshTraces();
    return;
  }
  if (data_ == nullptr || analysis_.estimate == ViewEstimate::legacy) {
    ++estimateGeneration_;  // an estimate still being made is of no use now
    showEstimate({}, ViewEstimate::legacy, data_);
    return;
  }
  if (data_->samples.empty()) {
    ++estimateGeneration_;
    PlotSeries none;
    none.error = "The loaded samples are not at hand for this estimate";
    showEstimate(std::move(none), analysis_.estimate, data_);
    return;
  }
  // Off the window's thread; the curve shown stays until the new one is there.
  runAside(
      estimateGeneration_,
      [data = data_, settings = analysis_] {
        return analysisPlotData(data->samples, data->samplingFrequency, settings, data->label, data->unit,
                                paddedLength(*data));
      },
      [this, data = data_, estimate = analysis_.estimate](PlotSeries series) {
        showEstimate(std::move(series), estimate, data);
      });
  rebuild();
}

void SpectrumView::showEstimate(PlotSeries series, ViewEstimate estimate,
                                std::shared_ptr<const SpectrumViewData> madeOf) {
  series_ = std::move(series);
  shownEstimate_ = estimate;
  seriesData_ = std::move(madeOf);
  const bool legacy = estimate == ViewEstimate::legacy;
  // Whatever is shown is saved: the spectrum file of the legacy spectrum, the analysis
  // file of the estimate, the accurate transform's spectrum file.
  saveData_->setEnabled(data_ != nullptr && (legacy ? static_cast<bool>(data_->save)
                                                    : series_.estimate != nullptr || series_.transform != nullptr));
  curveNote_->setVisible(legacy && data_ != nullptr && paddedLength(*data_) > kLongestTrueLegacy);
  rebuild();
}

PlotSpectrum SpectrumView::shownSpectrum() const {
  if (data_ == nullptr) return {};
  if (shownEstimate_ == ViewEstimate::legacy || seriesData_ == nullptr) return data_->plotSpectrum();
  PlotSpectrum spectrum = seriesData_->plotSpectrum();
  spectrum.frequencies = series_.frequencies;
  spectrum.values = series_.values;
  spectrum.valueName = series_.valueName;
  spectrum.valueUnit = series_.valueUnit;
  spectrum.power = series_.power;
  return spectrum;
}

std::span<const PlotPeak> SpectrumView::shownPeaks() const {
  if (data_ == nullptr) return {};
  if (shownEstimate_ == ViewEstimate::legacy) return legacyPeaks_;
  return series_.peaks;
}

void SpectrumView::rebuild() {
  settings_.width = plotWidget_->width();
  settings_.height = plotWidget_->height();
  if (channelMode_) {
    figure_ = channelsFigure(traces_, settings_);
  } else {
    figure_ = {};
    plot_ = buildPlot(shownSpectrum(), settings_, shownPeaks());
    if (data_ == nullptr)
      plot_.note = messages::kNoSpectrumYet;
    else if (!series_.error.empty())
      plot_.note = series_.error;
  }
  plotWidget_->changed();
  showReadout();
}

void SpectrumView::showReadout() {
  std::string text;
  if (pointer_) {
    const double x = pointer_->x() + 0.5;
    const double y = pointer_->y() + 0.5;
    text = channelMode_ ? figureReadout(figure_, x, y) : cursorReadout(plot_, x, y);
  }
  readout_->setText(text.empty() ? QString::fromUtf8(kHint) : fromBytes(text));
}

void SpectrumView::fitToScreen() {
  const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  // The frame is known once the window is shown; before, room is kept for a usual one.
  QSize frame = frameGeometry().size() - geometry().size();
  if (!isVisible()) frame = frame.expandedTo(QSize(16, 48));
  const QSize most = (room.size() - frame).expandedTo(minimumSizeHint());
  const QSize wanted = QSize(kPreferredWidth, kPreferredHeight).boundedTo(most);
  if (wanted != size()) resize(wanted);
  QRect outer(frameGeometry().topLeft(), wanted + frame);
  if (!room.contains(outer)) {
    outer.moveCenter(room.center());
    outer.moveTopLeft(QPoint(std::max(outer.left(), room.left()), std::max(outer.top(), room.top())));
    move(outer.topLeft());
  }
}

void SpectrumView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitToScreen();
}

void SpectrumView::refreshSpectrogram() {
  // One spectrogram at a time: a change while one is made (a window being resized) asks
  // for another once it is done, and that one is shown.
  if (spectrogramRunning_) {
    spectrogramWanted_ = true;
    return;
  }
  HeatMapSettings picture;
  picture.width = heatMapWidget_->width();
  picture.height = heatMapWidget_->height();
  picture.logFrequency = settings_.logFrequency;
  if (data_ == nullptr || data_->samples.empty()) {
    spectrogram_.emplace();
    if (data_ != nullptr) spectrogram_->error = "The loaded samples are not at hand for the spectrogram";
    showHeatMap(viewHeatMap(*spectrogram_, picture.width, picture.height));
    return;
  }
  spectrogramRunning_ = true;
  struct Made {
    ViewSpectrogram spectrogram;
    HeatMap map;
  };
  runAside(
      spectrogramGeneration_,
      [data = data_, settings = spectrogramAnalysis_, picture] {
        Made made{viewSpectrogram(data->samples, data->samplingFrequency, settings, picture, data->unit), {}};
        made.map = viewHeatMap(made.spectrogram, picture.width, picture.height);
        return made;
      },
      [this](Made made) {
        spectrogramRunning_ = false;
        // Asked for again, or made for a size the picture no longer has: made anew, now
        // or when the tab shows.
        const bool resized = made.map.width != heatMapWidget_->width() || made.map.height != heatMapWidget_->height();
        if (spectrogramWanted_ || resized) {
          spectrogramWanted_ = false;
          if (tabs_->currentIndex() == kSpectrogramTab)
            refreshSpectrogram();
          else
            spectrogram_.reset();
          return;
        }
        spectrogram_ = std::move(made.spectrogram);
        showHeatMap(std::move(made.map));
      });
}

void SpectrumView::showHeatMap(HeatMap map) {
  heatMap_ = std::move(map);
  heatMapWidget_->changed();
  showHeatMapReadout();
}

void SpectrumView::heatMapResized() {
  // The cells are the picture's pixels: another size gathers them anew.
  if (tabs_->currentIndex() == kSpectrogramTab)
    refreshSpectrogram();
  else
    spectrogram_.reset();
}

void SpectrumView::heatMapPointerMoved(QPoint at) {
  heatPointer_ = at;
  showHeatMapReadout();
}

void SpectrumView::heatMapPointerLeft() {
  heatPointer_.reset();
  showHeatMapReadout();
}

void SpectrumView::showHeatMapReadout() {
  const std::string text =
      heatPointer_ ? tavelo::heatMapReadout(heatMap_, heatPointer_->x() + 0.5, heatPointer_->y() + 0.5) : std::string();
  heatReadout_->setText(text.empty() ? QString::fromUtf8(kHeatMapHint) : fromBytes(text));
}

void SpectrumView::plotResized() { rebuild(); }

void SpectrumView::pointerMoved(QPoint at) {
  pointer_ = at;
  showReadout();
}

void SpectrumView::pointerLeft() {
  pointer_.reset();
  showReadout();
}

// The zoom of a figure works in the panel under the pointer: a Bode plot's phase panel
// zooms the frequencies only, its values are fixed.
Plot SpectrumView::zoomPlot(QPoint at, bool& values) const {
  values = true;
  if (!channelMode_) return plot_;
  const PlotPanel* panel = panelAt(figure_, at.x() + 0.5, at.y() + 0.5);
  if (panel == nullptr && !figure_.panels.empty()) panel = &figure_.panels.front();
  if (panel == nullptr) return plot_;
  values = panel == &figure_.panels.front() && traces_.estimate != ViewEstimate::coherence;
  return panelPlot(figure_, *panel);
}

void SpectrumView::zoomTo(QPoint from, QPoint to) {
  bool values = true;
  const Plot plot = zoomPlot(from, values);
  // A pixel's centre is half a pixel in from its corner.
  PlotSettings zoomed =
      zoomToRectangle(plot, settings_, {from.x() + 0.5, from.y() + 0.5}, {to.x() + 0.5, to.y() + 0.5});
  if (!values) zoomed.valueRange = settings_.valueRange;
  settings_ = zoomed;
  rebuild();
}

void SpectrumView::zoomAt(QPoint at, double steps, bool bothAxes) {
  bool values = true;
  const Plot plot = zoomPlot(at, values);
  settings_ =
      zoomAround(plot, settings_, {at.x() + 0.5, at.y() + 0.5}, std::pow(kZoomPerStep, steps), bothAxes && values);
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
  // What the tab shows: the heat map, the channels' figure or the spectrum.
  const bool svg = endsWith(path, ".svg");
  OutputFile::Status status;
  if (tabs_->currentIndex() == kSpectrogramTab) {
    status = svg ? writeHeatMapSvg(path, heatMap_) : savePng(path, heatMapImage(heatMap_));
  } else if (channelMode_) {
    status = svg ? writeFigureSvg(path, figure_) : savePng(path, figureImage(figure_));
  } else {
    const PlotSpectrum spectrum = shownSpectrum();
    const std::span<const PlotPeak> peaks = shownPeaks();
    status = svg ? writePlotSvg(path, spectrum, settings_, peaks) : writePlotPng(path, spectrum, settings_, peaks);
  }
  return outputMessage(status, path);
}

std::string SpectrumView::saveData(const std::string& path, SpectrumDataFormat format) const {
  if (data_ == nullptr) return "";
  if (endsWith(path, ".csv")) format = SpectrumDataFormat::csv;
  const bool legacy = shownEstimate_ == ViewEstimate::legacy || seriesData_ == nullptr;
  return saveShownData(legacy ? *data_ : *seriesData_, shownEstimate_, series_, path, format);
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
  // The analysis estimate is saved as the analysis file; the others as a spectrum file or CSV.
  const QString filters = shownEstimate_ == ViewEstimate::analysis
                              ? QStringLiteral("Analysis file (*.csv *.tsv)")
                              : QStringLiteral("Spectrum file (*.txt *.dat);;CSV (*.csv)");
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save data"), QString(), filters, &filter);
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
