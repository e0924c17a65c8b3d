#pragma once

// The spectrum view: a resizable window beside the main dialog with the plot of the last
// computed spectrum filling it. The mouse shows the frequency and value under it; the
// wheel zooms the frequency axis around the cursor (with Shift both axes), a dragged
// rectangle zooms to it, a right-click or Home shows everything again. The toolbar
// switches dB / linear, log / linear frequency and the peak markers, and saves the image
// (PNG, SVG) or the data of the curve shown (shown_data_file.h). The analysis bar chooses what is plotted:
// the legacy magnitude spectrum, the analysis estimate of the loaded samples (window,
// detrend, scaling, and a segment length for Welch's average) or the accurate transform's
// magnitudes. Above 2^16 points the view starts with the accurate transform (scaled as the
// legacy file's magnitudes), the legacy spectrum a choice away with a note on its false
// lines; the analysis bar starts with the command line's choices. Every estimate is made
// on a thread of its own: the window repaints and resizes while it is made, and the curve
// shown stays until the new one is there. "Save data" writes the curve shown.
//
// The channel list beside the plot names the input file's columns: the checked ones are
// read from the file (on a thread of their own, so the window never waits for a large
// file) and their analysis estimates overlaid with a legend. A reference channel adds
// two estimates: H1 against it, as a Bode plot, and the coherence. While only the
// loaded column is checked and no reference chosen, the view shows that column as above.
//
// The spectrogram tab shows the heat map of the loaded column over time (made on a thread
// of its own), its segment and window from the analysis bar (scipy.signal.spectrogram's
// defaults to start with), the time, frequency and value under the cursor in its readout.
//
// The widget only forwards: the plot, its mapping and the zoom are the plot model's.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

#include "output/heat_map.h"
#include "output/plot_figure.h"
#include "output/plot_model.h"
#include "ui/analysis_plot.h"
#include "ui/spectrum_view_data.h"
#include "ui/view_channels.h"
#include "ui/view_spectrogram.h"

class QRubberBand;

namespace tavelo::ui {

class SpectrumPlotWidget;
class HeatMapWidget;

class SpectrumView final : public QWidget {
 public:
  // A window of its own, owned by `owner` (the main dialog), so it is not blocked while
  // that dialog runs modally and goes with it.
  explicit SpectrumView(QWidget* owner);
  // Waits for the reads still running: they post their results to this view.
  ~SpectrumView() override;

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
  // The estimate the plot shows now: the one chosen once it has been made.
  ViewEstimate shownEstimate() const { return shownEstimate_; }
  // The note under the plot on the legacy spectrum's false lines; hidden unless it applies.
  QLabel* curveNote() const { return curveNote_; }
  // The spectrum as plotted now (borrowing the view's vectors) and its peaks.
  PlotSpectrum shownSpectrum() const;
  std::span<const PlotPeak> shownPeaks() const;

  // The channel list (checkable rows, a channel's column as its data) and the reference
  // ("none" first).
  QListWidget* channelList() const { return channels_; }
  QComboBox* referenceBox() const { return reference_; }
  // The checked channels and the reference, as the list shows them.
  const ChannelChoice& channelChoice() const { return choice_; }
  // Whether the view shows several channels (or a reference) rather than the loaded column.
  bool showsChannels() const { return channelMode_; }
  // A read of the file (its channel list or the chosen channels), an estimate of the
  // loaded column or of the channels, or the spectrogram is being made.
  bool reading() const { return !workers_.empty(); }
  // The channels read for the choice; null until the read is complete.
  const ChannelSamples* channelSamples() const { return channelSamples_.get(); }
  // The traces of the chosen channels and the figure they are drawn as.
  const ViewTraces& traces() const { return traces_; }
  const PlotFigure& figure() const { return figure_; }

  // The tabs: the spectrum (0) and the spectrogram (1), its heat map and readout.
  QTabWidget* tabs() const { return tabs_; }
  QWidget* heatMapWidget() const;
  const HeatMap& heatMap() const { return heatMap_; }
  QString heatMapReadout() const { return heatReadout_->text(); }
  const ViewAnalysis& spectrogramAnalysis() const { return spectrogramAnalysis_; }

  // What Save image... and Save data... do once a file is chosen: the image of what the
  // tab shows (the spectrum, the channels' figure, the heat map) as SVG for a name ending
  // in .svg, else PNG, at the plot's size; the data of the curve shown: the analysis
  // estimate as the analysis file (TSV for a name ending in .tsv, else CSV), the legacy
  // spectrum and the accurate transform as CSV for a name ending in .csv (or when asked),
  // else as their spectrum files. Returns the message to show, empty on success.
  std::string saveImage(const std::string& path) const;
  std::string saveData(const std::string& path, SpectrumDataFormat format) const;

  // --- From the plot widget.
  void plotResized();
  void pointerMoved(QPoint at);
  void pointerLeft();
  void zoomTo(QPoint from, QPoint to);
  void zoomAt(QPoint at, double steps, bool bothAxes);
  void resetZoom();
  void heatMapResized();
  void heatMapPointerMoved(QPoint at);
  void heatMapPointerLeft();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Runs `work` on a thread of its own; `done` gets its result on the window's thread,
  // unless another read of the same kind started since.
  template <class Work, class Done>
  void runAside(int& generation, Work work, Done done);
  void readChannelList();
  void fillChannelList(const ViewChannelList& list);
  void readChoice();
  void readChannels();
  void refreshTraces();
  void refreshSpectrogram();
  void showHeatMap(HeatMap map);
  void showTab(int index);
  void setBar(const ViewAnalysis& settings);
  ViewAnalysis barSettings() const;
  void enableBar(const ViewAnalysis& chosen);
  void offerEstimates(bool turnToH1);
  Plot zoomPlot(QPoint at, bool& values) const;
  void rebuild();
  void readAnalysisBar();
  void refreshEstimate();
  void showEstimate(PlotSeries series, ViewEstimate estimate, std::shared_ptr<const SpectrumViewData> madeOf);
  void showReadout();
  void showHeatMapReadout();
  void fitToScreen();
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
  ViewEstimate shownEstimate_ = ViewEstimate::legacy;
  std::shared_ptr<const SpectrumViewData> seriesData_;  // what series_ was made of
  std::vector<PlotPeak> legacyPeaks_;                   // the data's peaks, on its curve
  bool estimateChosen_ = false;                         // by the user: the default no longer applies
  bool windowChosen_ = false;
  std::optional<QPoint> pointer_;  // over the plot: the readout follows every change
  QLabel* curveNote_ = nullptr;
  QComboBox* estimate_ = nullptr;
  QComboBox* window_ = nullptr;
  QDoubleSpinBox* parameter_ = nullptr;
  QComboBox* detrend_ = nullptr;
  QComboBox* scaling_ = nullptr;
  QSpinBox* segment_ = nullptr;

  QTabWidget* tabs_ = nullptr;
  QListWidget* channels_ = nullptr;
  QComboBox* reference_ = nullptr;
  QLabel* channelNote_ = nullptr;
  std::string listedPath_;  // the file whose channels the list shows
  ChannelChoice choice_;
  bool channelMode_ = false;
  std::shared_ptr<const ChannelSamples> channelSamples_;
  ViewTraces traces_;
  PlotFigure figure_;
  int listGeneration_ = 0;
  int readGeneration_ = 0;
  int estimateGeneration_ = 0;
  int nextWorker_ = 0;
  std::map<int, std::thread> workers_;

  HeatMapWidget* heatMapWidget_ = nullptr;
  QLabel* heatReadout_ = nullptr;
  ViewAnalysis spectrogramAnalysis_ = spectrogramDefaults();
  std::optional<ViewSpectrogram> spectrogram_;  // empty: to be made when the tab shows
  int spectrogramGeneration_ = 0;
  bool spectrogramRunning_ = false;
  bool spectrogramWanted_ = false;
  HeatMap heatMap_;
  std::optional<QPoint> heatPointer_;  // over the heat map: its readout follows each new map
};

// The window's title: "Tavelo spectrum - " and the input's file name.
QString spectrumViewTitle(const SpectrumViewData* spectrum);

}  // namespace tavelo::ui
