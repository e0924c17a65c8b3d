#pragma once

// What the spectrum view plots of the loaded samples besides the legacy spectrum: the
// analysis estimate (the periodogram, or Welch's average with a segment length), in double
// precision at the load's sampling frequency, or the magnitudes of the accurate transform
// of the same padded set. Toolkit-free, so the window only asks for it and draws it.

#include <cstddef>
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

struct ViewAnalysis {
  ViewEstimate estimate = ViewEstimate::legacy;
  WindowSpec window{WindowKind::kHann, 0.0};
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
};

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
