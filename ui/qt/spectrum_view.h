#pragma once

// The spectrum view: a resizable window beside the main dialog with the plot of the last
// computed spectrum filling it. The mouse shows the frequency and value under it; the
// wheel zooms the frequency axis around the cursor (with Shift both axes), a dragged
// rectangle zooms to it, a right-click or Home shows everything again. The toolbar
// switches dB / linear, log / linear frequency and the peak markers, and saves the image
// (PNG, SVG) or the data (spectrum file, CSV). The analysis bar chooses what is plotted:
// the legacy magnitude spectrum, the analysis estimate of the loaded samples (window,
// detrend, scaling, and a segment length for Welch's average) or the accurate transform's
// magnitudes.
//
// The widget only forwards: the plot, its mapping and the zoom are the plot model's.

#include <memory>
#include <span>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPoint>
#include <QSpinBox>
#include <QWidget>

#include "output/plot_model.h"
#include "ui/analysis_plot.h"
#include "ui/spectrum_view_data.h"

class QRubberBand;

namespace tavelo::ui {

class SpectrumPlotWidget;

class SpectrumView final : public QWidget {
 public:
  // A window of its own, owned by `owner` (the main dialog), so it is not blocked while
  // that dialog runs modally and goes with it.
  explicit SpectrumView(QWidget* owner);

  // Shows `data` (null: nothing computed yet), keeping the view settings and the zoom
  // when the new spectrum comes from the same file, else showing all of it.
  void setSpectrum(std::shared_ptr<const SpectrumViewData> spectrum);
  const SpectrumViewData* spectrum() const { return data_.get(); }

  const Plot& plot() const { return plot_; }
  const PlotSettings& settings() const { return settings_; }
  QWidget* plotWidget() const;
  QString readout() const { return readout_->text(); }

  QAction* decibelsAction() const { return decibels_; }
  QAction* logFrequencyAction() const { return logFrequency_; }
  QAction* peaksAction() const { return peaks_; }
  QAction* resetAction() const { return reset_; }
  QAction* saveImageAction() const { return saveImage_; }
  QAction* saveDataAction() const { return saveData_; }

  // The analysis bar: the estimate (legacy, analysis, accurate), the window by name with
  // kaiser's beta or tukey's alpha, the detrend, the scaling, and the segment length (its
  // lowest value, 0, is shown as "none": the periodogram).
  QComboBox* estimateBox() const { return estimate_; }
  QComboBox* windowBox() const { return window_; }
  QDoubleSpinBox* parameterBox() const { return parameter_; }
  QComboBox* detrendBox() const { return detrend_; }
  QComboBox* scalingBox() const { return scaling_; }
  QSpinBox* segmentBox() const { return segment_; }
  const ViewAnalysis& analysis() const { return analysis_; }
  // What is plotted unless the legacy spectrum is: the chosen estimate of the samples.
  const PlotSeries& series() const { return series_; }
  // The spectrum as plotted now (borrowing the view's vectors) and its peaks.
  PlotSpectrum shownSpectrum() const;
  std::span<const PlotPeak> shownPeaks() const;

  // What Save image... and Save data... do once a file is chosen: the image as SVG for a
  // name ending in .svg, else PNG, at the plot's size; the data as CSV for a name ending
  // in .csv (or when asked), else the spectrum file. Returns the message to show, empty
  // on success.
  std::string saveImage(const std::string& path) const;
  std::string saveData(const std::string& path, SpectrumDataFormat format) const;

  // --- From the plot widget.
  void plotResized();
  void pointerMoved(QPoint at);
  void zoomTo(QPoint from, QPoint to);
  void zoomAt(QPoint at, double steps, bool bothAxes);
  void resetZoom();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  void readAnalysisBar();
  void refreshEstimate();
  void chooseImageFile();
  void chooseDataFile();
  void showProblem(const std::string& message);

  std::shared_ptr<const SpectrumViewData> data_;
  PlotSettings settings_;
  Plot plot_;
  SpectrumPlotWidget* plotWidget_ = nullptr;
  QLabel* readout_ = nullptr;
  QAction* decibels_ = nullptr;
  QAction* logFrequency_ = nullptr;
  QAction* peaks_ = nullptr;
  QAction* reset_ = nullptr;
  QAction* saveImage_ = nullptr;
  QAction* saveData_ = nullptr;
  ViewAnalysis analysis_;
  PlotSeries series_;
  QComboBox* estimate_ = nullptr;
  QComboBox* window_ = nullptr;
  QDoubleSpinBox* parameter_ = nullptr;
  QComboBox* detrend_ = nullptr;
  QComboBox* scaling_ = nullptr;
  QSpinBox* segment_ = nullptr;
};

// The window's title: "Tavelo spectrum - " and the input's file name.
QString spectrumViewTitle(const SpectrumViewData* spectrum);

}  // namespace tavelo::ui
