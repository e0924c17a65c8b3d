#pragma once

// The spectrum plot as plain data: from a spectrum and the view settings, where the plot
// area lies, the two axes with their ticks and titles, the curve as one polyline in
// pixels, and the peak markers. Every backend (the window, PNG, SVG) draws this one
// value through drawPlot, so they all show the same picture. Standard library only; no
// toolkit, nothing throws.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/plot_axis.h"

namespace tavelo {

// A peak to mark, found by the caller: its frequency and its value in the spectrum's
// units (before any decibel conversion).
struct PlotPeak {
  double frequency = 0.0;
  double value = 0.0;
};

// The spectrum, borrowed: the spans must outlive buildPlot (not the Plot it returns).
struct PlotSpectrum {
  std::span<const double> frequencies;  // ascending, finite
  std::span<const double> values;       // as many; not finite ones are left out
  std::string title;
  std::string valueName = "Magnitude";
  std::string valueUnit;  // from the file header; may be empty
  std::string frequencyUnit = "Hz";
  // Decibels of a magnitude are 20 log10, of a power 10 log10, of the value over the
  // reference (a power over its square), shown with decibelUnit when that is not empty.
  bool power = false;
  double decibelReference = 1.0;
  std::string decibelUnit;  // "dB re (2e-05 Pa)^2/Hz"; empty: "dB " and the value's unit
};

struct PlotRange {
  double low = 0.0;
  double high = 0.0;
  friend bool operator==(const PlotRange&, const PlotRange&) = default;
};

struct PlotSettings {
  bool decibels = false;
  bool logFrequency = false;
  std::optional<PlotRange> frequencyRange;  // empty: the whole spectrum
  std::optional<PlotRange> valueRange;      // as shown (in dB with decibels); empty: fitted
  int width = 1200;                         // pixels of the whole picture
  int height = 700;
  bool showPeaks = true;
  // A fitted decibel axis reaches at most this far below its largest value, so that a
  // bin near zero (a detrended 0 Hz) cannot squash the data into the top of the area.
  double dbRange = 100.0;
  // Fonts, line widths, markers and margins are this many times their sizes at
  // 1200x700; 0 lets them grow with the picture (plotScale).
  double scale = 0.0;
};

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

struct PlotRect {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool contains(double x, double y) const { return x >= left && x <= right() && y >= top && y <= bottom(); }
};

enum class TextAnchor { start, middle, end };

// A text of the plot: its baseline's start, middle or end point.
struct PlotText {
  PlotPoint at;
  std::string text;
  TextAnchor anchor = TextAnchor::start;
};

struct PlotMarker {
  PlotPoint at;            // pixels: the tip of the marker, on the curve as drawn
  std::string label;       // its frequency, "120.3 Hz", with the digits that tell it apart
  std::string valueLabel;  // its value as shown, "-12.34 dB V"
  // Where its label went: the box inside the area that no other label, marker or tick
  // label overlaps, and its lines. Empty when the plot's labels found no room.
  std::optional<PlotRect> labelBox;
  std::vector<PlotText> labelLines;
};

struct Plot {
  int width = 0;
  int height = 0;
  PlotRect area;  // the curve's rectangle; the curve is clipped to it
  std::string title;
  PlotAxis frequencyAxis;  // horizontal: pixelLow is the area's left edge
  PlotAxis valueAxis;      // vertical: pixelLow is the area's bottom edge
  TickStyle frequencyStyle;
  TickStyle valueStyle;
  std::string valueUnitShown;     // "dB V", after readout values of the value axis
  std::vector<PlotPoint> curve;   // one polyline; points beyond the area are clipped
  std::vector<PlotMarker> peaks;  // inside the area only
  std::string note;               // said in the area when there is nothing to draw
  double scale = 1.0;             // of fonts, line widths, markers and margins
  double fontSize = 12.0;         // of every text, in pixels
};

// Font size of every text of the plot at 1200x700, in pixels, and the lengths of the
// ticks and the markers' half width there; all grow with Plot::scale.
inline constexpr double kPlotFontSize = 12.0;
inline constexpr double kPlotTickLength = 5.0;
inline constexpr double kPlotMarkerSize = 5.0;

// How much the fonts, lines and markers of a picture of this size grow: 1 up to
// 1200x700, then with the smaller of the two ratios.
double plotScale(int width, int height);

// A generous estimate of the advance of a text in the plot's font (DejaVu Sans) at
// `fontSize` pixels, from the widths of its characters: a box this wide holds the text.
double plotTextWidth(std::string_view text, double fontSize);

// The box a text occupies: its width as above, from the ascent of the capitals to the
// descent below the baseline.
PlotRect plotTextBox(const PlotText& text, double fontSize);

// Where the tick labels are drawn, and their boxes (the frequency labels below the area,
// the value labels left of it).
std::vector<PlotText> frequencyTickTexts(const Plot& plot);
std::vector<PlotText> valueTickTexts(const Plot& plot);
std::vector<PlotRect> tickLabelBoxes(const Plot& plot);

// What the value axis shows for a spectrum value: the value itself, or its decibels
// (-infinity for a value not above zero).
double shownValue(const PlotSpectrum& spectrum, const PlotSettings& settings, double value);

// Builds the plot. Its work is one pass over the visible points (see plot_curve.h) and
// a few per pixel column.
Plot buildPlot(const PlotSpectrum& spectrum, const PlotSettings& settings, std::span<const PlotPeak> peaks = {});

// The frequency and value under a pixel of the area ("120.3 Hz   12.34 dB V"); empty
// outside the area.
std::string cursorReadout(const Plot& plot, double x, double y);

// The settings that show the rectangle between two pixel corners of `plot` (a drag);
// the settings unchanged for a rectangle less than three pixels wide or high.
PlotSettings zoomToRectangle(const Plot& plot, const PlotSettings& settings, PlotPoint a, PlotPoint b);

// The settings that show the frequency axis (and, with `values`, the value axis) scaled
// by `factor` around the pixel (x, y): below 1 zooms in, above 1 out.
PlotSettings zoomAround(const Plot& plot, const PlotSettings& settings, PlotPoint at, double factor, bool values);

// The settings with both ranges back to the whole spectrum.
PlotSettings resetZoom(const PlotSettings& settings);

}  // namespace tavelo
