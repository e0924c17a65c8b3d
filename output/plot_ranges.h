#pragma once

// The ranges that every plot of a spectrum shows, shared by the one-trace plot and the
// figures so that they agree on what a setting means.

#include <span>

#include "output/plot_model.h"

namespace tavelo {

// A range of one value (or none) gets room around it; a reversed one is turned round.
PlotRange widenedRange(PlotRange range, bool logarithmic);

// The frequencies shown: the chosen range, or the whole span of the frequencies that the
// axis can show (above zero on a logarithmic one), widened as above.
PlotRange shownFrequencyRange(std::span<const double> frequencies, const PlotSettings& settings);

}  // namespace tavelo
