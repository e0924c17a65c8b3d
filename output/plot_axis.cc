#include "output/plot_axis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavelo {
namespace {

// Beyond these the tick arithmetic in long long would overflow; no axis needs them.
constexpr double kMaxTickIndex = 1e15;
constexpr int kMaxTicks = 1000;

// y z a f p n µ m - k M G T P E Z Y, for the powers 10^-24 to 10^24 in steps of three.
constexpr std::array<const char*, 17> kPrefixes = {"y", "z", "a", "f", "p", "n", "\xC2\xB5", "m", "",
                                                   "k", "M", "G", "T", "P", "E", "Z",        "Y"};
constexpr int kLowestPrefixPower = -24;
constexpr int kHighestPrefixPower = 24;

// 10^exponent as the nearest double: a division keeps 0.1, 0.01 ... exact to the last bit,
// where a product with 0.1 would not be.
double powerOfTen(int exponent) { return exponent >= 0 ? std::pow(10.0, exponent) : 1.0 / std::pow(10.0, -exponent); }

double tickValue(long long n, int exponent) {
  return exponent >= 0 ? static_cast<double>(n) * std::pow(10.0, exponent)
                       : static_cast<double>(n) / std::pow(10.0, -exponent);
}

int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// `digits` (no trailing zeros) times 10^shift, written out in fixed notation.
std::string decimalText(const std::string& digits, int shift) {
  if (shift >= 0) return digits + std::string(static_cast<std::size_t>(shift), '0');
  const int point = static_cast<int>(digits.size()) + shift;
  if (point > 0) {
    const auto at = static_cast<std::size_t>(point);
    return digits.substr(0, at) + "." + digits.substr(at);
  }
  std::string text = "0.";
  text.append(static_cast<std::size_t>(-point), '0');
  text += digits;
  return text;
}

double axisLength(const PlotAxis& axis) { return std::abs(axis.pixelHigh - axis.pixelLow); }

int maxStepsFor(double pixelLength, double pixelsPerTick) {
  const double steps = std::floor(pixelLength / std::max(pixelsPerTick, 1.0));
  return static_cast<int>(std::clamp(steps, 1.0, 100.0));
}

}  // namespace

double toPixel(const PlotAxis& axis, double value) {
  double t = 0.0;
  if (axis.logarithmic) {
    if (!(value > 0.0)) return -std::numeric_limits<double>::infinity();
    const double low = std::log10(axis.low);
    t = (std::log10(value) - low) / (std::log10(axis.high) - low);
  } else {
    t = (value - axis.low) / (axis.high - axis.low);
  }
  return axis.pixelLow + t * (axis.pixelHigh - axis.pixelLow);
}

double fromPixel(const PlotAxis& axis, double pixel) {
  const double t = (pixel - axis.pixelLow) / (axis.pixelHigh - axis.pixelLow);
  if (axis.logarithmic) {
    const double low = std::log10(axis.low);
    return std::pow(10.0, low + t * (std::log10(axis.high) - low));
  }
  return axis.low + t * (axis.high - axis.low);
}

double NiceStep::value() const { return tickValue(mantissa, exponent); }

NiceStep niceStep(double span, int maxSteps) {
  const double raw = span / std::max(maxSteps, 1);
  if (!(raw > 0.0) || !std::isfinite(raw)) return {};
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  // log10 may land one off near a power of ten: settle the decade exactly.
  if (powerOfTen(exponent) > raw) --exponent;
  if (powerOfTen(exponent + 1) <= raw) ++exponent;
  for (const int mantissa : {1, 2, 5}) {
    // A step a hair below the raw one (rounding of span/maxSteps) still fits.
    if (tickValue(mantissa, exponent) >= raw * (1.0 - 1e-12)) return {mantissa, exponent};
  }
  return {1, exponent + 1};
}

std::string tickLabel(long long n, int exponent, const TickStyle& style) {
  const std::string unit = style.siPrefix && !style.unit.empty() ? " " + style.unit : "";
  if (n == 0) return "0" + unit;
  std::string text = n < 0 ? "-" : "";
  unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(n));
  while (magnitude % 10 == 0) {
    magnitude /= 10;
    ++exponent;
  }
  const std::string digits = std::to_string(magnitude);
  // The power of ten of the leading digit.
  const int lead = static_cast<int>(digits.size()) - 1 + exponent;
  if (style.siPrefix) {
    const int power = std::clamp(floorDiv(lead, 3) * 3, kLowestPrefixPower, kHighestPrefixPower);
    const std::string prefix = kPrefixes[static_cast<std::size_t>((power - kLowestPrefixPower) / 3)];
    text += decimalText(digits, exponent - power);
    if (!prefix.empty() || !style.unit.empty()) text += " " + prefix + style.unit;
    return text;
  }
  if (lead >= 6 || lead < -4) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) {
      text += '.';
      text.append(digits, 1);
    }
    return text + "e" + std::to_string(lead);
  }
  return text + decimalText(digits, exponent);
}

void setLinearTicks(PlotAxis& axis, double pixelsPerTick, const TickStyle& style) {
  axis.ticks.clear();
  const double span = axis.high - axis.low;
  if (!std::isfinite(axis.low) || !std::isfinite(axis.high) || !(span > 0.0)) return;
  const NiceStep step = niceStep(span, maxStepsFor(axisLength(axis), pixelsPerTick));
  const double size = step.value();
  // The ends may sit a rounding error off a multiple of the step and still carry a tick.
  const double first = std::ceil(axis.low / size - 1e-9);
  const double last = std::floor(axis.high / size + 1e-9);
  if (std::abs(first) > kMaxTickIndex || std::abs(last) > kMaxTickIndex) return;
  for (auto k = static_cast<long long>(first); k <= static_cast<long long>(last); ++k) {
    if (static_cast<int>(axis.ticks.size()) >= kMaxTicks) break;
    const long long n = k * step.mantissa;
    const double value = tickValue(n, step.exponent);
    axis.ticks.push_back({value, toPixel(axis, value), tickLabel(n, step.exponent, style)});
  }
}

void setLogTicks(PlotAxis& axis, double pixelsPerTick, const TickStyle& style) {
  axis.ticks.clear();
  if (!(axis.low > 0.0) || !(axis.high > axis.low) || !std::isfinite(axis.high)) return;
  const double lowDecade = std::log10(axis.low);
  const double highDecade = std::log10(axis.high);
  const double decades = highDecade - lowDecade;
  // One decade whose ends are no powers of ten (5 to 50) may come out a rounding error
  // short of 1 and still gets the logarithmic ticks.
  if (decades < 1.0 - 1e-9) {
    setLinearTicks(axis, pixelsPerTick, style);
    return;
  }
  const double pixelsPerDecade = axisLength(axis) / decades;
  // Label every decade while they are far enough apart, else every few.
  const int labelEvery = static_cast<int>(std::max(1.0, std::ceil(pixelsPerTick / std::max(pixelsPerDecade, 1e-9))));
  const bool labelTwoAndFive = pixelsPerDecade >= 2.5 * pixelsPerTick;
  const bool minorTicks = labelEvery == 1 && pixelsPerDecade >= 40.0;
  const int firstDecade = static_cast<int>(std::floor(lowDecade));
  const int lastDecade = static_cast<int>(std::floor(highDecade));
  for (int decade = firstDecade; decade <= lastDecade; ++decade) {
    for (int mantissa = 1; mantissa <= 9; ++mantissa) {
      const bool labelled = mantissa == 1 ? (decade % labelEvery + labelEvery) % labelEvery == 0
                                          : labelTwoAndFive && (mantissa == 2 || mantissa == 5);
      if (!labelled && !(mantissa == 1 || minorTicks)) continue;
      const double value = tickValue(mantissa, decade);
      // Compared with a little slack, so that a range ending on a decade keeps its tick.
      if (value < axis.low * (1.0 - 1e-9) || value > axis.high * (1.0 + 1e-9)) continue;
      if (static_cast<int>(axis.ticks.size()) >= kMaxTicks) return;
      axis.ticks.push_back({value, toPixel(axis, value), labelled ? tickLabel(mantissa, decade, style) : ""});
    }
  }
}

void roundOutToTicks(double& low, double& high, double pixelLength, double pixelsPerTick) {
  const double span = high - low;
  if (!std::isfinite(low) || !std::isfinite(high) || !(span > 0.0)) return;
  const double size = niceStep(span, maxStepsFor(pixelLength, pixelsPerTick)).value();
  const double roundedLow = std::floor(low / size + 1e-9) * size;
  const double roundedHigh = std::ceil(high / size - 1e-9) * size;
  if (std::isfinite(roundedLow) && std::isfinite(roundedHigh)) {
    low = roundedLow;
    high = roundedHigh;
  }
}

std::string readoutNumber(double value, const TickStyle& style) {
  if (!std::isfinite(value)) return "-";
  if (value == 0.0) return tickLabel(0, 0, style);
  // Four significant digits, rounded by printf; the label is then built exactly from them.
  char text[32];
  std::snprintf(text, sizeof text, "%.3e", value);
  const char* e = text;
  while (*e != 'e') ++e;
  std::string digits;
  for (const char* c = text; c < e; ++c)
    if (*c >= '0' && *c <= '9') digits += *c;
  const int exponent = std::atoi(e + 1) - 3;
  const long long n = std::atoll(digits.c_str()) * (value < 0 ? -1 : 1);
  return tickLabel(n, exponent, style);
}

int decadeBelow(double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return 0;
  int exponent = static_cast<int>(std::floor(std::log10(step)));
  if (powerOfTen(exponent) > step * (1.0 + 1e-12)) --exponent;
  if (powerOfTen(exponent + 1) <= step * (1.0 + 1e-12)) ++exponent;
  return exponent;
}

std::string resolvedLabel(double value, int exponent, const TickStyle& style) {
  if (!std::isfinite(value)) return "-";
  const double scaled = exponent >= 0 ? value / std::pow(10.0, exponent) : value * std::pow(10.0, -exponent);
  if (!(std::abs(scaled) < kMaxTickIndex)) return readoutNumber(value, style);
  const long long n = std::llround(scaled);
  if (n == 0 || !style.siPrefix) return tickLabel(n, exponent, style);
  const std::string digits = std::to_string(std::llabs(n));
  const int lead = static_cast<int>(digits.size()) - 1 + exponent;
  int power = floorDiv(lead, 3) * 3;
  // 6000 Hz and 6001 Hz rather than 6 kHz and 6.001 kHz.
  if (lead == power && power > 0 && exponent < power) power -= 3;
  power = std::clamp(power, kLowestPrefixPower, kHighestPrefixPower);
  std::string trimmed = digits;
  int shift = exponent - power;
  while (shift < 0 && trimmed.size() > 1 && trimmed.back() == '0') {
    trimmed.pop_back();
    ++shift;
  }
  const std::string prefix = kPrefixes[static_cast<std::size_t>((power - kLowestPrefixPower) / 3)];
  std::string text = n < 0 ? "-" : "";
  text += decimalText(trimmed, shift);
  if (!prefix.empty() || !style.unit.empty()) text += " " + prefix + style.unit;
  return text;
}

}  // namespace tavelo
