#include "output/heat_map.h"

#include <algorithm>

#include "output/plot_figure.h"

namespace tavelo {

// A first cut: the layout without cells.
HeatMap buildHeatMap(const HeatMapAccumulator& cells, const HeatMapLabels& labels) {
  HeatMap map;
  map.width = cells.settings().width;
  map.height = cells.settings().height;
  map.scale = figureScale(map.width, map.height);
  map.title = labels.title;
  map.area = cells.area();
  map.levelTitle = labels.levelTitle;
  return map;
}

std::string heatMapReadout(const HeatMap&, double, double) { return ""; }

}  // namespace tavelo
