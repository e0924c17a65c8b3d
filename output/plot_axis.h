#pragma once

// One axis of the spectrum plot: its visible range, its ticks with their labels, and the
// mapping between data values and pixels. Standard library only; nothing throws.
//
// Linear ticks step by 1, 2 or 5 times a power of ten. Their labels are exact decimal
// texts of the tick values (built from integers, never printed from a double), so a tick
// at 0.3 reads "0.3" and never "0.30000000000000004".

#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

struct PlotTick {
  double value = 0.0;  // in the axis's data units
  double pixel = 0.0;
  std::string label;  // empty for an unlabelled (minor) tick
  friend bool operator==(const PlotTick&, const PlotTick&) = default;
};

struct PlotAxis {
  double low = 0.0;   // the data value at pixelLow
  double high = 1.0;  // the data value at pixelHigh
  bool logarithmic = false;
  double pixelLow = 0.0;
  double pixelHigh = 1.0;
  std::vector<PlotTick> ticks;  // ascending by value
  std::string title;            // "Frequency [Hz]"
};

// How tick labels are written: "1.5 kHz" (an SI prefix and the unit) or a plain number.
struct TickStyle {
  bool siPrefix = false;
  std::string unit;  // after the prefix; may be empty
};

// Data value <-> pixel. A logarithmic axis maps log10 of the value; a value that is not
// above zero on it maps to -infinity, as far below the axis as there is.
double toPixel(const PlotAxis& axis, double value);
double fromPixel(const PlotAxis& axis, double pixel);

// The smallest step of 1, 2 or 5 times a power of ten that cuts `span` (above zero) into
// at most `maxSteps` (at least 1) steps, as the mantissa 1, 2 or 5 and the exponent.
struct NiceStep {
  int mantissa = 1;
  int exponent = 0;
  double value() const;
};
NiceStep niceStep(double span, int maxSteps);

// The text of the number n * 10^exponent, exact: plainly ("0.02", "1500", "-3.5",
// "2e-5", "1.5e6" beyond the fixed range) or with an SI prefix and the unit
// ("20 mHz", "1.5 kHz", "500 Hz", "0 Hz").
std::string tickLabel(long long n, int exponent, const TickStyle& style);

// Linear ticks at the multiples of a nice step within [low, high], at most one every
// `pixelsPerTick` along the axis; their pixels come from the axis's mapping.
void setLinearTicks(PlotAxis& axis, double pixelsPerTick, const TickStyle& style);
// Logarithmic ticks: decades, with 2 and 5 (labelled) or 2 to 9 (unlabelled) between
// them as the room allows; a range of less than a decade falls back to linear ticks.
void setLogTicks(PlotAxis& axis, double pixelsPerTick, const TickStyle& style);

// [low, high] widened outwards to the multiples of the nice step its ticks will use.
void roundOutToTicks(double& low, double& high, double pixelLength, double pixelsPerTick);

// A number for the cursor readout: four significant digits, with an SI prefix and unit
// when the style asks for them ("120.3 Hz", "1.235 kHz", "-12.34").
std::string readoutNumber(double value, const TickStyle& style);

// A value rounded to a multiple of 10^exponent, written exactly with the digits down to
// that step (trailing zeros left out): with an SI prefix, but one number of four whole
// digits rather than a prefix that would need more decimals ("1000.5 Hz", "6001 Hz",
// "12.345 kHz", "830.3 mHz").
std::string resolvedLabel(double value, int exponent, const TickStyle& style);

// The largest power of ten not above `step` (above zero), as its exponent.
int decadeBelow(double step);

}  // namespace tavelo
