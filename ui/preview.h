#pragma once

#include "app/run_settings.h"
#include "ui/platform.h"

namespace tavelo::ui {

// The preview's pen: solid, one pixel, pure red.
inline constexpr Colour kPreviewPen{255, 0, 0};

// Draws the magnitude spectrum into the plot box of the main dialog while
// settings.spectrumReady is set: repaints the box empty, then one red polyline of
// previewPoints, then the earlier pen back. Returns false, touching nothing, while the
// spectrum is not ready.
bool drawPreview(DialogHost& host, const RunSettings& settings);

}  // namespace tavelo::ui
