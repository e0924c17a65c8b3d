#include "resources/win32/icon_file.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>

namespace tavelo::resources {
namespace {

constexpr int kSide = 32;
// Rows of the colour image and the mask are padded to four bytes: 16 and 4 bytes here.
constexpr int kColourRowBytes = kSide / 2;
constexpr int kMaskRowBytes = kSide / 8;
constexpr int kInfoHeaderBytes = 40;
constexpr int kImageBytes = kInfoHeaderBytes + 16 * 4 + kSide * kColourRowBytes + kSide * kMaskRowBytes;
constexpr int kDirectoryBytes = 6 + 16;

constexpr std::array<unsigned, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Palette index of each pixel character; -1 for the transparent one.
using ColourMap = std::map<char, int>;

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, unsigned value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// "c None" or "c #RRGGBB" with a colour of the palette.
bool readColour(std::string_view spec, int& index) {
  if (spec == "None") {
    index = -1;
    return true;
  }
  if (spec.size() != 7 || spec[0] != '#') return false;
  unsigned rgb = 0;
  const auto [end, error] = std::from_chars(spec.data() + 1, spec.data() + 7, rgb, 16);
  if (error != std::errc() || end != spec.data() + 7) return false;
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i] == rgb) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::span<const unsigned> iconPalette() { return kPalette; }

IconFile iconFile(std::span<const char* const> xpm) {
  int width = 0, height = 0, colours = 0, charsPerPixel = 0;
  if (xpm.empty() || std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &charsPerPixel) != 4)
    return {{}, "the XPM values line cannot be read"};
  if (width != kSide || height != kSide || charsPerPixel != 1)
    return {{}, "the icon must be 32 x 32 pixels of one character each"};
  if (colours < 1 || xpm.size() != static_cast<std::size_t>(1 + colours + kSide))
    return {{}, "the XPM has not as many lines as its values line says"};

  ColourMap map;
  for (int i = 1; i <= colours; ++i) {
    const std::string_view line = xpm[static_cast<std::size_t>(i)];
    int index = 0;
    if (line.size() < 5 || line.substr(1, 3) != " c " || !readColour(line.substr(4), index))
      return {{}, "colour line \"" + std::string(line) + "\" is not None or a colour of the 16-colour palette"};
    map[line[0]] = index;
  }

  std::string colourBits, maskBits;
  // A bitmap is stored bottom row first.
  for (int y = kSide - 1; y >= 0; --y) {
    const std::string_view row = xpm[static_cast<std::size_t>(1 + colours + y)];
    if (row.size() != kSide) return {{}, "a pixel row is not 32 characters long"};
    unsigned char mask[kMaskRowBytes] = {};
    for (int x = 0; x < kSide; x += 2) {
      int pair[2];
      for (int k = 0; k < 2; ++k) {
        const auto found = map.find(row[static_cast<std::size_t>(x + k)]);
        if (found == map.end()) return {{}, "a pixel has no colour line"};
        pair[k] = found->second;
        // Transparent: mask bit set and colour 0, so the screen shows through unchanged.
        if (pair[k] < 0) mask[(x + k) / 8] |= static_cast<unsigned char>(0x80 >> ((x + k) % 8));
      }
      colourBits += static_cast<char>((pair[0] < 0 ? 0 : pair[0]) << 4 | (pair[1] < 0 ? 0 : pair[1]));
    }
    maskBits.append(reinterpret_cast<const char*>(mask), kMaskRowBytes);
  }

  std::string out;
  // The directory: reserved, type 1 (icon), one image.
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  // Its entry: width, height, colours, reserved, planes, bits per pixel, size, offset.
  out += static_cast<char>(kSide);
  out += static_cast<char>(kSide);
  out += static_cast<char>(16);
  out += '\0';
  put16(out, 1);
  put16(out, 4);
  put32(out, kImageBytes);
  put32(out, kDirectoryBytes);
  // The image's header: its height counts the colour image and the mask together.
  put32(out, kInfoHeaderBytes);
  put32(out, kSide);
  put32(out, 2 * kSide);
  put16(out, 1);
  put16(out, 4);
  put32(out, 0);  // no compression
  put32(out, kSide * (kColourRowBytes + kMaskRowBytes));
  put32(out, 0);
  put32(out, 0);
  put32(out, 16);
  put32(out, 0);
  for (unsigned rgb : kPalette) {
    out += static_cast<char>(rgb & 0xFF);  // blue, green, red, reserved
    out += static_cast<char>((rgb >> 8) & 0xFF);
    out += static_cast<char>((rgb >> 16) & 0xFF);
    out += '\0';
  }
  out += colourBits;
  out += maskBits;
  return {out, {}};
}

}  // namespace tavelo::resources
