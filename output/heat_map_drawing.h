#pragma once

// Draws a HeatMap through a PlotCanvas: white background, the cells as one image, the
// axes, the colour bar and its ticks, the titles.

#include "output/heat_map.h"
#include "output/plot_canvas.h"

namespace tavelo {

void drawHeatMap(const HeatMap& map, PlotCanvas& canvas);

}  // namespace tavelo
