#pragma once

// The heat map picture as plain data, from the cells of a HeatMapAccumulator: time
// across in seconds, frequency up (linear or logarithmic), each cell's value in dB as a
// colour of viridis, the dynamic range limited to `dbRange` dB below the largest value,
// and a colour bar with its unit beside the area. Every backend draws it through
// drawHeatMap (heat_map_drawing.h). Standard library only; nothing throws but
// std::bad_alloc.

#include <cstdint>
#include <string>
#include <vector>

#include "output/heat_map_accumulator.h"
#include "output/plot_axis.h"
#include "output/plot_model.h"

namespace tavelo {

struct HeatMapLabels {
  std::string title;
  std::string levelTitle = "dB re 1 V^2/Hz";  // the colour bar's title, as the caller gives it
  std::string frequencyUnit = "Hz";
  // Decibels of a power are 10 log10(v / reference^2), of a magnitude 20 log10(v / reference).
  bool power = true;
  double dbReference = 1.0;
  double dbRange = 100.0;  // above zero
};

struct HeatMap {
  int width = 0;
  int height = 0;
  double scale = 1.0;  // of fonts and lines, as a figure's
  std::string title;
  PlotRect area;           // the cells' rectangle, the accumulator's area
  PlotAxis timeAxis;       // horizontal, seconds
  PlotAxis frequencyAxis;  // vertical: pixelLow is the area's bottom edge
  TickStyle timeStyle;
  TickStyle frequencyStyle;
  // The cells, top row first, as indices into viridis(); columns x rows of them drawn
  // evenly over the area (a cell is a pixel once the columns are full).
  int columns = 0;
  int rows = 0;
  std::vector<std::uint8_t> cells;
  std::vector<float> levels;  // each cell's value in dB, the same order; -infinity for none
  PlotRect colourBar;         // right of the area
  PlotAxis levelAxis;         // the colour bar's: pixelLow is its bottom edge
  std::string levelTitle;
  std::string note;  // said in the area when there is nothing to draw
};

HeatMap buildHeatMap(const HeatMapAccumulator& cells, const HeatMapLabels& labels);

// The same cells laid out in a picture of another size (a window's), stretched over its
// area; the accumulator's own size gives one cell per pixel once its columns are full.
HeatMap resizedHeatMap(const HeatMap& map, int width, int height);

// The time, frequency and value under a pixel of the area ("1.25 s   1.234 kHz
// -43.21 dB re 1 V^2/Hz"); empty outside it.
std::string heatMapReadout(const HeatMap& map, double x, double y);

}  // namespace tavelo
