/*
 * Parses an XPM image held as text lines into RGBA pixels. The values line fixes how many colour
 * and pixel lines must follow, the colour lines fill a map from character to pixel value, and the
 * pixel rows are looked up in that map. The first problem found ends the parse with a result that
 * carries its message and no pixels.
 */
#include "resources/desktop/icon_image.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>

namespace tavelo::resources {
namespace {

IconImage failed(std::string why) {
  IconImage image;
  image.error = std::move(why);
  return image;
}

bool readColour(std::string_view spec, std::uint32_t& rgba) {
  if (spec == "None") {
    rgba = 0;
    return true;
  }
  if (spec.size() != 7 || spec[0] != '#') return false;
  std::uint32_t rgb = 0;
  // from_chars stops at a non-hex character without reporting an error, so "#12G456" is refused
  // only because end falls short of the last digit.
  const auto [end, error] = std::from_chars(spec.data() + 1, spec.data() + 7, rgb, 16);
  if (error != std::errc() || end != spec.data() + 7) return false;
  // The colour moves up one byte and opaque alpha fills the low one: #FF8000 becomes 0xFF8000FF.
  rgba = (rgb << 8) | 0xFFu;
  return true;
}

}  // namespace

IconImage iconImage(std::span<const char* const> xpm) {
  int width = 0, height = 0, colours = 0, charsPerPixel = 0;
  if (xpm.empty() || std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &charsPerPixel) != 4)
    return failed("the XPM values line cannot be read");
  if (width < 1 || height < 1 || charsPerPixel != 1) return failed("the icon must have pixels of one character each");
  // Three colours and 32 rows need 36 lines; the loops below index xpm relying on this count.
  if (colours < 1 || xpm.size() != static_cast<std::size_t>(1 + colours + height))
    return failed("the XPM has not as many lines as its values line says");

  std::map<char, std::uint32_t> map;
  for (int i = 1; i <= colours; ++i) {
    const std::string_view line = xpm[static_cast<std::size_t>(i)];
    std::uint32_t rgba = 0;
    // The length is tested first because substr throws when its start lies past the end.
    if (line.size() < 5 || line.substr(1, 3) != " c " || !readColour(line.substr(4), rgba))
      return failed("colour line \"" + std::string(line) + "\" is not None or #RRGGBB");
    // A character defined twice keeps its last colour.
    map[line[0]] = rgba;
  }

  IconImage image;
  image.width = width;
  image.height = height;
  image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::string_view row = xpm[static_cast<std::size_t>(1 + colours + y)];
    if (row.size() != static_cast<std::size_t>(width))
      return failed("pixel row " + std::to_string(y + 1) + " is not " + std::to_string(width) + " characters long");
    for (const char c : row) {
      const auto colour = map.find(c);
      if (colour == map.end()) return failed(std::string("pixel character '") + c + "' has no colour line");
      image.pixels.push_back(colour->second);
    }
  }
  return image;
}

}  // namespace tavelo::resources
