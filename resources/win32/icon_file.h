#pragma once

// The icon as a Windows .ico file, written from its XPM image: one 32 x 32 image of 4 bits
// per pixel over the standard 16-colour palette, with its transparency mask.

#include <span>
#include <string>

namespace tavelo::resources {

struct IconFile {
  std::string bytes;  // the .ico file; empty when `error` says why it cannot be made
  std::string error;
};

// The 16 colours a 4-bit icon can use, as 0xRRGGBB, in palette order.
std::span<const unsigned> iconPalette();

// `xpm` as iconXpm() gives it: 32 x 32 pixels, one character each, every colour from the
// palette or "None" (transparent).
IconFile iconFile(std::span<const char* const> xpm);

}  // namespace tavelo::resources
