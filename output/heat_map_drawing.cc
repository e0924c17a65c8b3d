#include "output/heat_map_drawing.h"

#include "output/plot_drawing.h"

namespace tavelo {

void drawHeatMap(const HeatMap& map, PlotCanvas& canvas) {
  canvas.fillRectangle({0.0, 0.0, static_cast<double>(map.width), static_cast<double>(map.height)}, kPlotBackground);
}

}  // namespace tavelo
