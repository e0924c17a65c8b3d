#pragma once

// Draws a PlotFigure through a PlotCanvas, in the colours and manner of drawPlot: white
// background, grid, axes, each panel's curves clipped to its area, the peak markers and
// the legend.

#include "output/plot_canvas.h"
#include "output/plot_figure.h"

namespace tavelo {

void drawFigure(const PlotFigure& figure, PlotCanvas& canvas);

}  // namespace tavelo
