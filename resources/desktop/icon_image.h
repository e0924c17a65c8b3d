#pragma once

// The icon's XPM image as plain pixels, for the files a desktop shows it from.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavelo::resources {

struct IconImage {
  int width = 0;
  int height = 0;
  // Row by row from the top, each pixel 0xRRGGBBAA; alpha is 0 (transparent) or 0xFF.
  std::vector<std::uint32_t> pixels;
  std::string error;  // set, and no pixels, when the XPM cannot be read

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// `xpm` as iconXpm() gives it: a values line "W H COLOURS 1", one line per colour
// ("c #RRGGBB" or "c None"), then H lines of W pixel characters.
IconImage iconImage(std::span<const char* const> xpm);

}  // namespace tavelo::resources
