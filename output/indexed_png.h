#pragma once

// A PNG file of an indexed image (8 bits per pixel and a palette of up to 256 colours),
// written by our own code so that every build can embed the heat map's cells in an SVG
// document. The image data are one deflate block of the fixed Huffman codes whose only
// matches are runs of one index and rows like the one above: what stretched cells
// repeat. Standard library only; nothing throws but std::bad_alloc.

#include <cstdint>
#include <string>
#include <string_view>

#include "output/plot_canvas.h"

namespace tavelo {

// The PNG file's bytes; an image without pixels gives an empty text.
std::string indexedPng(const PlotImage& image);

// `bytes` in base64 (RFC 4648, with padding), for a data: URI.
std::string base64(std::string_view bytes);

}  // namespace tavelo
