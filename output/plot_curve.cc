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
    return std::isfinite(v) && (!positiveOnly || v > 0.0) && std::isfinite(f) &&
           (!logarithmic || f > 0.0);
  }
};

struct VisibleRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

VisibleRange visibleRange(std::span<const double> frequencies, const PlotAxis& axis) {
  const auto begin = std::lower_bound(frequencies.begin(), frequencies.end(), axis.low);
  const auto end = std::upper_bound(begin, frequencies.end(), axis.high);
  return {static_cast<std::size_t>(begin - frequencies.begin()),
          static_cast<std::size_t>(end - frequencies.begin())};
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
  long long column = std::numeric_limits<long long>::min();
  double nextBoundary = -std::numeric_limits<double>::infinity();
  bool open = false;  // a column has points
  std::size_t first = 0, last = 0, lowest = 0, highest = 0;
  double lowValue = 0.0, highValue = 0.0;

  const auto flush = [&] {
    if (!open) return;
    std::array<std::size_t, 4> points = {first, lowest, highest, last};
    std::sort(points.begin(), points.end());
    const auto end = std::unique(points.begin(), points.end());
    selection.kept.insert(selection.kept.end(), points.begin(), end);
  };

  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (!usable(i)) continue;
    const double v = values[i];
    const double f = frequencies[i];
    if (f >= nextBoundary) {
      flush();
      // The column of f, found from its pixel and then settled against the boundaries
      // themselves, so that rounding can never put a point behind the boundary passed.
      const double pixel = std::floor(toPixel(axis, f) - left);
      long long next = std::isfinite(pixel) ? static_cast<long long>(pixel) : column;
      if (column != std::numeric_limits<long long>::min()) next = std::max(next, column + 1);
      column = next;
      for (;;) {
        nextBoundary = fromPixel(axis, left + static_cast<double>(column + 1));
        if (!(f >= nextBoundary)) break;  // a NaN boundary (an empty axis) ends it too
        ++column;
      }
      open = true;
      first = last = lowest = highest = i;
      lowValue = highValue = v;
      continue;
    }
    last = i;
    if (v < lowValue) {
      lowValue = v;
      lowest = i;
    } else if (v > highValue) {
      highValue = v;
      highest = i;
    }
  }
  flush();
  finishWithNeighbour(selection, usable, range);
  return selection;
}

CurveSelection selectAllCurvePoints(std::span<const double> frequencies,
                                    std::span<const double> values, const PlotAxis& axis,
                                    bool positiveOnly) {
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
