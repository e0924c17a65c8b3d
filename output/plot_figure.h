#pragma once

// Plots of several traces as plain data, beside the one-trace Plot of plot_model.h: a
// figure is one or more panels stacked from top to bottom that share the frequency axis
// (the same pixel mapping in each), each with its own value axis, and one legend naming
// the traces. It makes
// - several traces of the same kind over the same frequencies (channels overlaid),
// - coherence on a value axis fixed from 0 to 1,
// - a Bode plot: magnitude in dB above, phase in degrees below (-180 to 180).
// Fonts, lines and markers grow with the picture (`scale`). Standard library only;
// nothing throws but std::bad_alloc.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "output/colour_map.h"
#include "output/plot_axis.h"
#include "output/plot_model.h"

namespace tavelo {

// One named trace, borrowed: the spans must outlive the build call.
struct PlotTrace {
  std::string name;                 // in the legend: "strain", "column 3"
  std::span<const double> values;   // as many as the frequencies
  std::span<const PlotPeak> peaks;  // to mark, largest first (shown with showPeaks)
};

// Several traces of one quantity over the same frequencies.
struct PlotTraces {
  std::span<const double> frequencies;  // ascending, finite
  std::vector<PlotTrace> traces;
  // The style of each trace; where this holds fewer, traceStyle of its place in the list.
  // A view that hides some traces gives each the style of its place among all, so that a
  // trace keeps its colour.
  std::vector<TraceStyle> styles;
  std::string title;
  std::string valueName = "Magnitude";
  std::string valueUnit;
  std::string frequencyUnit = "Hz";
  // Decibels as the one-trace plot's: of a power 10 log10, of a magnitude 20 log10, of
  // the value over the reference (a power over its square), shown with decibelUnit when
  // that is not empty.
  bool power = false;
  double decibelReference = 1.0;
  std::string decibelUnit;
};

// A transfer function per trace: its magnitude (a ratio of amplitudes, shown in dB as
// 20 log10) and its phase in degrees.
struct BodeTrace {
  std::string name;
  std::span<const double> magnitude;
  std::span<const double> phaseDegrees;
};

struct BodeTraces {
  std::span<const double> frequencies;
  std::vector<BodeTrace> traces;
  std::vector<TraceStyle> styles;  // as PlotTraces'
  std::string title;
  std::string magnitudeName = "Magnitude";
  std::string magnitudeUnit;  // "A/V"; the axis reads "Magnitude [dB A/V]"
  std::string frequencyUnit = "Hz";
  double decibelReference = 1.0;  // of the magnitude, shown with decibelUnit if not empty
  std::string decibelUnit;
};

struct PlotFigureCurve {
  std::size_t trace = 0;          // index into the legend's entries
  std::vector<PlotPoint> points;  // one polyline, clipped to the panel's area
  std::vector<PlotMarker> peaks;  // inside the area only
};

struct PlotPanel {
  PlotRect area;
  PlotAxis frequencyAxis;  // horizontal; the same low, high and pixels in every panel
  PlotAxis valueAxis;      // vertical: pixelLow is the area's bottom edge
  TickStyle frequencyStyle;
  TickStyle valueStyle;
  std::string valueUnitShown;   // after readout values: "dB", "deg", ""
  bool frequencyLabels = true;  // tick labels and the title under it: the lowest panel's
  std::vector<PlotFigureCurve> curves;
  std::string note;  // said in the area when there is nothing to draw
};

struct PlotLegendEntry {
  std::string name;
  TraceStyle style;
};

struct PlotLegend {
  std::size_t panel = 0;  // the panel it lies in
  PlotRect box;           // inside that panel's area; empty entries: no legend
  std::vector<PlotLegendEntry> entries;
};

struct PlotFigure {
  int width = 0;
  int height = 0;
  double scale = 1.0;  // of fonts, line widths, markers and margins
  std::string title;
  std::vector<PlotPanel> panels;  // top to bottom
  PlotLegend legend;
};

// The growth of fonts and lines with the picture: 1 up to the default size of 1200 x 700,
// then with the smaller of the two ratios.
double figureScale(int width, int height);

// Several traces on one panel, each in its traceStyle, the legend naming every one (an
// unnamed one "trace N"); settings as for buildPlot.
PlotFigure buildTracesFigure(const PlotTraces& traces, const PlotSettings& settings);

// Coherence: as buildTracesFigure, never in decibels, the value axis from 0 to 1 (or
// settings.valueRange, a view's zoom) and titled "coherence".
PlotFigure buildCoherenceFigure(const PlotTraces& traces, const PlotSettings& settings);

// The Bode plot: two panels, magnitude in dB above (fitted, or settings.valueRange),
// phase in degrees below (-180 to 180, ticks every 45 or 90 degrees as the room allows).
PlotFigure buildBodeFigure(const BodeTraces& traces, const PlotSettings& settings);

// How much of a panel's curves a rectangle covers: the curve segments it meets, and four
// for each peak marker inside it. The legend goes where this is least.
std::size_t legendCover(const PlotPanel& panel, const PlotRect& box);

// The panel under a pixel (its area), or nullptr.
const PlotPanel* panelAt(const PlotFigure& figure, double x, double y);

// The panel as a Plot of its area and axes alone (no curve), for the zoom functions of
// plot_model.h: zoomToRectangle(panelFrame(figure, panel), ...) gives the settings that
// show a dragged rectangle of that panel.
Plot panelFrame(const PlotFigure& figure, const PlotPanel& panel);

// The frequency and value under a pixel of a panel's area; empty elsewhere.
std::string figureReadout(const PlotFigure& figure, double x, double y);

}  // namespace tavelo
