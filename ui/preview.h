#pragma once

#include <span>

#include "spectrum/complex.h"
#include "ui/platform.h"

namespace tavelo::ui {

// The preview's pen: solid, one pixel, pure red.
inline constexpr Colour kPreviewPen{255, 0, 0};

// Draws the magnitude spectrum `spectrum` (N values) into the plot box of the main
// dialog: repaints the box empty, then one red polyline of previewPoints, then the
// earlier pen back. Returns false, touching nothing, when there is no spectrum.
bool drawPreview(DialogHost& host, std::span<const Complex> spectrum);

}  // namespace tavelo::ui
