#pragma once

// The spectrogram tab's picture: the loaded column's spectrum segment by segment, as the
// spectrogram estimate gives it, gathered into the cells of a heat map of the tab's size
// (never one value per segment kept), then the heat map picture with its dB colours and
// colour bar. Toolkit-free: the window only draws it.

#include <optional>
#include <span>
#include <string>

#include "output/heat_map.h"
#include "output/heat_map_accumulator.h"
#include "spectrum/spectrogram.h"
#include "ui/analysis_plot.h"

namespace tavelo::ui {

// The tab's bar to start with: the spectrogram's own defaults (tukey with alpha 0.25,
// segments of 256, the constant detrend, density scaling).
ViewAnalysis spectrogramDefaults();

// The estimate's options for the bar's `settings` at `frequency`: its window, detrend,
// scaling and segment (0: the default segment), the default overlap.
SpectrogramOptions viewSpectrogramOptions(const ViewAnalysis& settings, double frequency);

struct ViewSpectrogram {
  std::optional<HeatMapAccumulator> cells;  // empty when there is nothing to show
  HeatMapLabels labels;
  std::size_t segments = 0;
  double timeStep = 0.0;  // seconds between segments
  std::string error;      // why there is nothing to show
};

// The spectrogram of `samples` (the data points) at `frequency` for the bar's `settings`,
// in cells for a picture of `picture`'s size; `unit` is the column's (empty: none named).
ViewSpectrogram viewSpectrogram(std::span<const float> samples, double frequency, const ViewAnalysis& settings,
                                const HeatMapSettings& picture, const std::string& unit);

// The picture of it; a note in place of the cells when it has none.
HeatMap viewHeatMap(const ViewSpectrogram& spectrogram, int width, int height);

}  // namespace tavelo::ui
