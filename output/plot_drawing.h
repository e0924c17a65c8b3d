#pragma once

// Draws a Plot through a PlotCanvas: white background, grid, axes with ticks and labels,
// the titles, the curve clipped to the area and the peak markers.

#include "output/plot_canvas.h"
#include "output/plot_model.h"

namespace tavelo {

inline constexpr PlotColour kPlotBackground{255, 255, 255};
inline constexpr PlotColour kPlotCurve{20, 80, 200};
inline constexpr PlotColour kPlotPeak{210, 30, 30};
inline constexpr PlotColour kPlotText{30, 30, 30};
inline constexpr PlotColour kPlotFrame{80, 80, 80};
inline constexpr PlotColour kPlotGrid{215, 215, 215};

void drawPlot(const Plot& plot, PlotCanvas& canvas);

}  // namespace tavelo
