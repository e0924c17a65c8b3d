/*
 * Turns an image into SVG text by scanning each row for runs of equal pixels and writing one
 * rectangle, one unit high, per run that is not transparent.
 */
#include "resources/desktop/svg_file.h"

#include <cstdio>

namespace tavelo::resources {

std::string svgFile(const IconImage& image) {
  const std::string w = std::to_string(image.width);
  const std::string h = std::to_string(image.height);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
      "\" shape-rendering=\"crispEdges\">\n"
      "<title>Tavelo</title>\n";
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width;) {
      const std::uint32_t rgba = image.at(x, y);
      // Starts at 1 for the pixel at x itself, so the scan moves forward even when no neighbour
      // matches.
      int run = 1;
      while (x + run < image.width && image.at(x + run, y) == rgba) ++run;
      if ((rgba & 0xFFu) != 0) {
        char colour[8];
        // The shift drops alpha; '#', six digits and the terminator fill the eight bytes exactly.
        std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(rgba >> 8));
        out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(run) +
               "\" height=\"1\" fill=\"" + colour + "\"/>\n";
      }
      x += run;
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace tavelo::resources
