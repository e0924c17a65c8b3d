#include "ui/preview.h"

#include "resources/dialog_templates.h"
#include "ui/preview_points.h"

namespace tavelo::ui {

bool drawPreview(DialogHost& host, std::span<const Complex> spectrum) {
  if (spectrum.empty()) return false;

  DrawingSurface& box = host.surface(resources::control::plotBox);
  // The box paints its border and empty background before the line goes over it.
  box.clear();
  const SurfaceSize size = box.size();
  const Colour earlier = box.setPen(kPreviewPen);
  const std::vector<PreviewPoint> points =
      previewPoints(spectrum.data(), static_cast<int>(spectrum.size()), size.width, size.height);
  if (!points.empty()) {
    box.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) box.lineTo(points[i].x, points[i].y);
  }
  box.setPen(earlier);
  return true;
}

}  // namespace tavelo::ui
