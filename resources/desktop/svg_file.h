#pragma once

// A standalone SVG file of an icon image: one square per pixel, joined into one rectangle
// for each run of equal pixels in a row, in a view box of the image's size, so it scales
// to any size and draws exactly the PNG at its own size.

#include <string>

#include "resources/desktop/icon_image.h"

namespace tavelo::resources {

// `image` must have pixels (no error). Transparent pixels are left out.
std::string svgFile(const IconImage& image);

}  // namespace tavelo::resources
