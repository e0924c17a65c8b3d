#include "output/plot_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tavelo {
namespace {

struct Usable {
  std::span<const double> frequencies;
  std::span<const double> values;
  bool positiveOnly;
  bool logarithmic;

  bool operator()(std::size_t i) const {
    const double v = values[i];
    const double f = frequencies[i];
    return std::isfinite(v) && (!positiveOnly || v > 0.0) && std::isfinite(f) && (!logarithmic || f > 0.0);
  }
};

struct VisibleRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

VisibleRange visibleRange(std::span<const double> frequencies, const PlotAxis& axis) {
  const auto begin = std::lower_bound(frequencies.begin(), frequencies.end(), axis.low);
  const auto end = std::upper_bound(begin, frequencies.end(), axis.high);
  return {static_cast<std::size_t>(begin - frequencies.begin()), static_cast<std::size_t>(end - frequencies.begin())};
}

// The nearest usable point before the range goes first; the one after it is added by
// finishWithNeighbour.
CurveSelection startWithNeighbour(const Usable& usable, VisibleRange range) {
  CurveSelection selection;
  for (std::size_t i = range.begin; i-- > 0;) {
    if (usable(i)) {
      selection.kept.push_back(i);
      break;
    }
  }
  selection.firstVisible = selection.kept.size();
  return selection;
}

void finishWithNeighbour(CurveSelection& selection, const Usable& usable, VisibleRange range) {
  selection.lastVisible = selection.kept.size();
  for (std::size_t i = range.end; i < usable.values.size(); ++i) {
    if (usable(i)) {
      selection.kept.push_back(i);
      break;
    }
  }
}

}  // namespace

CurveSelection selectCurvePoints(std::span<const double> frequencies, std::span<const double> values,
                                 const PlotAxis& axis, bool positiveOnly) {
  const std::size_t count = std::min(frequencies.size(), values.size());
  frequencies = frequencies.first(count);
  values = values.first(count);
  const Usable usable{frequencies, values, positiveOnly, axis.logarithmic};
  const VisibleRange range = visibleRange(frequencies, axis);
  CurveSelection selection = startWithNeighbour(usable, range);

  const double left = std::min(axis.pixelLow, axis.pixelHigh);
  // A value is drawn when it lies in [lowest, kLargest]: that leaves out NaN, the
  // infinities and, for decibels, everything not above zero, in two comparisons.
  constexpr double kLargest = std::numeric_limits<double>::max();
  const double lowest = positiveOnly ? std::numeric_limits<double>::denorm_min() : -kLargest;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  long long column = std::numeric_limits<long long>::min();

  std::size_t i = range.begin;
  while (i < range.end) {
    // The column of frequencies[i], found from its pixel and then settled against the
    // boundaries themselves, so rounding can never put a point behind the boundary passed.
    const double f = frequencies[i];
    const double pixel = std::floor(toPixel(axis, f) - left);
    long long next = std::isfinite(pixel) ? static_cast<long long>(pixel) : column;
    if (column != std::numeric_limits<long long>::min()) next = std::max(next, column + 1);
    column = next;
    double boundary = 0.0;
    for (;;) {
      boundary = fromPixel(axis, left + static_cast<double>(column + 1));
      if (!(f >= boundary)) break;  // a NaN boundary (an empty axis) ends it too
      ++column;
    }
    // Step 1: the extremes of the column, one pass with two comparisons a point.
    std::size_t first = kNone, last = kNone, low = kNone, high = kNone;
    double lowValue = std::numeric_limits<double>::infinity();
    double highValue = -std::numeric_limits<double>::infinity();
    // At least frequencies[i] itself lies before the boundary.
    do {
      const double v = values[i];
      if (v >= lowest && v <= kLargest) {
        if (first == kNone) first = i;
        last = i;
        if (v < lowValue) {
          lowValue = v;
          low = i;
        }
        if (v > highValue) {
          highValue = v;
          high = i;
        }
      }
      ++i;
    } while (i < range.end && frequencies[i] < boundary);
    // Step 2: its first, lowest, highest and last point, in their order.
    if (first == kNone) continue;
    std::array<std::size_t, 4> points = {first, low, high, last};
    std::sort(points.begin(), points.end());
    const auto end = std::unique(points.begin(), points.end());
    selection.kept.insert(selection.kept.end(), points.begin(), end);
  }
  finishWithNeighbour(selection, usable, range);
  return selection;
}

CurveSelection selectAllCurvePoints(std::span<const double> frequencies, std::span<const double> values,
                                    const PlotAxis& axis, bool positiveOnly) {
  const std::size_t count = std::min(frequencies.size(), values.size());
  frequencies = frequencies.first(count);
  values = values.first(count);
  const Usable usable{frequencies, values, positiveOnly, axis.logarithmic};
  const VisibleRange range = visibleRange(frequencies, axis);
  CurveSelection selection = startWithNeighbour(usable, range);
  for (std::size_t i = range.begin; i < range.end; ++i)
    if (usable(i)) selection.kept.push_back(i);
  finishWithNeighbour(selection, usable, range);
  return selection;
}

}  // namespace tavelo
