#pragma once

// Thinning a spectrum's curve to the plot's pixel columns without losing a peak.
//
// Of the points whose frequency falls into one pixel column only the first, the lowest,
// the highest and the last are kept (in their order), so the drawn line reaches every
// column's extremes, exactly as drawing every point would, while the line has at most
// four points per column. A column holding one point keeps it. The work is one pass over
// the visible points with two comparisons each, and allocates only the kept indices.

#include <cstddef>
#include <span>
#include <vector>

#include "output/plot_axis.h"

namespace tavelo {

struct CurveSelection {
  // Indices into the spectrum, ascending: the kept points of the visible range, and the
  // nearest usable point beyond each end of it (so the line runs on to the border).
  std::vector<std::size_t> kept;
  // kept[firstVisible, lastVisible) are the points inside the visible frequency range.
  std::size_t firstVisible = 0;
  std::size_t lastVisible = 0;
};

// `frequencies` ascending and finite, as long as `values`. A value that is not finite, or
// not above zero when `positiveOnly` (it has no decibel value), is skipped, as is a
// frequency not above zero on a logarithmic axis. `axis` gives the visible range and the
// pixel columns: column c covers [pixelLow + c, pixelLow + c + 1).
CurveSelection selectCurvePoints(std::span<const double> frequencies, std::span<const double> values,
                                 const PlotAxis& axis, bool positiveOnly);

// The plain reference: every usable point in the visible range, and the same neighbours.
CurveSelection selectAllCurvePoints(std::span<const double> frequencies, std::span<const double> values,
                                    const PlotAxis& axis, bool positiveOnly);

}  // namespace tavelo
