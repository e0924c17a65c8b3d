#pragma once

// The points of the spectrum preview: a polyline over the frequency indices 0 to N/2 - 1,
// scaled so that the largest of their magnitudes lies at about a tenth of the box height.
// Index N/2 is neither drawn nor used for the scale.

#include <vector>

#include "spectrum/complex.h"

namespace tavelo::ui {

struct PreviewPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(PreviewPoint, PreviewPoint) = default;
};

// One point per index 0 .. N/2 - 1 of `spectrum` (N values), in a box `width` by `height`
// pixels with y growing downwards:
//   M = the largest magnitude, kept in single precision (updated on >=, in index order);
//   x = trunc(width * i / (N/2)),  y = trunc((1 - m * 0.9f / M) * height) - 1,
// all in double precision, with 0.9 the single-precision constant.
// When M is zero (every magnitude is zero) the points lie on the bottom row, height - 1.
// When any of the magnitudes is not finite there is no scale: no points. N below 2 gives
// no points.
std::vector<PreviewPoint> previewPoints(const Complex* spectrum, int N, int width, int height);

}  // namespace tavelo::ui
