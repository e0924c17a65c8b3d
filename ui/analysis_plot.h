#pragma once

// What the spectrum view plots of the loaded samples besides the legacy spectrum: the
// analysis estimate (the periodogram, or Welch's average with a segment length), in double
// precision at the load's sampling frequency, or the magnitudes of the accurate transform
// of the same padded set. Toolkit-free, so the window only asks for it and draws it.

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "output/plot_model.h"
#include "spectrum/detrend.h"
#include "spectrum/spectral_density.h"
#include "spectrum/window.h"

namespace tavelo::ui {

// The view's estimates: of the loaded column, the legacy spectrum, the analysis estimate
// or the accurate transform; of several channels against a reference, the transfer
// function H1 or the coherence (view_channels.h).
enum class ViewEstimate { legacy, analysis, accurate, h1, coherence };

// The estimate and analysis choices; the window starts as the command line's periodogram
// has it (boxcar), and a segment length asks for hann, as Welch's estimate there does.
struct ViewAnalysis {
  ViewEstimate estimate = ViewEstimate::legacy;
  WindowSpec window{WindowKind::kBoxcar, 0.0};
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  std::size_t segment = 0;  // 0: the periodogram of the whole record; else Welch's
  bool operator==(const ViewAnalysis&) const = default;
};

// A series to plot, owning its vectors.
struct PlotSeries {
  std::vector<double> frequencies;
  std::vector<double> values;
  std::vector<PlotPeak> peaks;
  std::string valueName;
  std::string valueUnit;
  bool power = false;
  std::string error;  // why nothing could be computed; the vectors are then empty
  // What the series was made of, for saving it: the analysis estimate, or the accurate
  // transform of the padded set (all N values).
  std::shared_ptr<const SpectralResult> estimate;
  std::shared_ptr<const std::vector<std::complex<double>>> transform;
};

// Above this many points (the padded set), the legacy transform's rounding adds false
// lines that stand out of the signal's floor.
inline constexpr std::size_t kLongestTrueLegacy = std::size_t{1} << 16;

// The estimate the view shows first for a padded set of `paddedLength` points: the legacy
// spectrum up to kLongestTrueLegacy, the accurate transform above.
ViewEstimate defaultEstimate(std::size_t paddedLength);

// The window the command line takes for an estimate with `segment` (0: the periodogram).
WindowSpec defaultWindow(std::size_t segment);

// The view marks the peaks within this many dB of the largest: further down, a line is
// no finding beside the leakage and rounding of the largest ones.
inline constexpr double kMarkedRange = 60.0;

// The peaks of `peaks` within kMarkedRange of the largest, in their order; `power`: the
// values are powers (10 log10), else magnitudes (20 log10).
std::vector<PlotPeak> markedPeaks(std::span<const PlotPeak> peaks, bool power);

// `peaks` with their heights moved onto the curve through (frequencies, values): the
// straight line between the two bins around each peak's frequency, as the curve is drawn.
std::vector<PlotPeak> peaksOnCurve(std::span<const PlotPeak> peaks, std::span<const double> frequencies,
                                   std::span<const double> values);

// The options the analysis functions get for `settings` at `frequency`: the periodogram's
// or Welch's defaults with the chosen window, detrend and scaling.
SpectralOptions viewSpectralOptions(const ViewAnalysis& settings, double frequency);

// The estimate of `samples` (the data points, before padding) chosen by `settings`, with
// the names for a column called `label` in `unit` (either empty: none named). For the accurate transform the
// samples are zero-padded to `paddedLength` (a power of two) as the legacy set was. The
// legacy estimate is not made here (the view has it already): it gives an empty series;
// H1 and coherence need a second channel and give an error.
PlotSeries analysisPlotData(std::span<const float> samples, double frequency, const ViewAnalysis& settings,
                            const std::string& label, const std::string& unit, std::size_t paddedLength);

}  // namespace tavelo::ui
