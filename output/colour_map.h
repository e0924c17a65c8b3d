#pragma once

// The colours of the pictures: viridis, the perceptually uniform colour map of the heat
// map (its published 256 values, rounded to 8 bits), and the palette of the traces of a
// plot with several of them (distinct from one another and legible on white).

#include <array>
#include <cstddef>

#include "output/plot_canvas.h"

namespace tavelo {

inline constexpr std::size_t kViridisSize = 256;

// Index 0 is the darkest (the lowest value), 255 the lightest.
const std::array<PlotColour, kViridisSize>& viridis();

// How the trace of a given index is drawn: the palette's colours in turn, then once more
// dashed, then solid again.
struct TraceStyle {
  PlotColour colour;
  bool dashed = false;
  friend bool operator==(const TraceStyle&, const TraceStyle&) = default;
};

inline constexpr std::size_t kTracePaletteSize = 8;

const std::array<PlotColour, kTracePaletteSize>& tracePalette();
TraceStyle traceStyle(std::size_t index);

}  // namespace tavelo
