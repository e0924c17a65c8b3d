#pragma once

// A PNG file of an icon image, each pixel drawn as a `scale` x `scale` square: 8-bit RGBA,
// not interlaced. The image data is deflated in stored blocks (no compression): an icon is
// a few kilobytes either way, and the writer needs no library.

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/desktop/icon_image.h"

namespace tavelo::resources {

// `image` must have pixels (no error) and `scale` be at least 1.
std::string pngFile(const IconImage& image, int scale);

// The checksums PNG and its zlib stream use, exposed for the tests.
std::uint32_t crc32(std::string_view bytes);
std::uint32_t adler32(std::string_view bytes);

}  // namespace tavelo::resources
