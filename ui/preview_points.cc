#include "ui/preview_points.h"

#include <cmath>

namespace tavelo::ui {
namespace {

// 0.9 as a float, 0.89999997615814208984375: the magnitude equal to M lands at
// 0.10000002384 of the height, not at exactly a tenth.
constexpr float kScale = 0.9f;

}  // namespace

std::vector<PreviewPoint> previewPoints(const Complex* spectrum, int N, int width, int height) {
  const int half = N / 2;
  if (half < 1) return {};

  // Step 1: the scale, from the magnitudes below index N/2 only.
  float M = static_cast<float>(spectrum[0].magnitude());
  bool finite = std::isfinite(spectrum[0].magnitude());
  for (int i = 1; i < half; ++i) {
    const double m = spectrum[i].magnitude();
    finite = finite && std::isfinite(m);
    if (m >= static_cast<double>(M)) M = static_cast<float>(m);
  }
  // A NaN magnitude would never win the comparison above yet would give no position, and an
  // infinite one leaves no scale for the others.
  if (!finite || !std::isfinite(M)) return {};

  // Step 2: the points, all in double precision.
  std::vector<PreviewPoint> points;
  points.reserve(static_cast<std::size_t>(half));
  const double w = width;
  const double h = height;
  for (int i = 0; i < half; ++i) {
    const int x = static_cast<int>(std::trunc(w * i / half));
    int y = height - 1;
    if (M != 0.0f) {
      const double m = spectrum[i].magnitude();
      y = static_cast<int>(std::trunc((1.0 - m * static_cast<double>(kScale) / M) * h)) - 1;
    }
    points.push_back({x, y});
  }
  return points;
}

}  // namespace tavelo::ui
