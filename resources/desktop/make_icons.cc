// Writes Tavelo's icon for the desktop's icon theme from its XPM image, as the folders of
// the hicolor theme hold it: OUT/hicolor/SIZExSIZE/apps/tavelo.png for each size and
// OUT/hicolor/scalable/apps/tavelo.svg.
// Usage: make_icons OUT

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/desktop/icon_image.h"
#include "resources/desktop/png_file.h"
#include "resources/desktop/svg_file.h"
#include "resources/icon.h"

namespace {

// Whole multiples of the 32-pixel image, so every pixel stays a sharp square.
constexpr int kScales[] = {1, 2, 4};

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) return true;
  std::fprintf(stderr, "make_icons: could not write %s\n", path.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUT\n");
    return 2;
  }
  const tavelo::resources::IconImage image = tavelo::resources::iconImage(tavelo::resources::iconXpm());
  if (!image.error.empty()) {
    std::fprintf(stderr, "make_icons: %s\n", image.error.c_str());
    return 1;
  }
  const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
  for (const int scale : kScales) {
    const std::string side = std::to_string(image.width * scale) + "x" + std::to_string(image.height * scale);
    if (!writeFile(theme / side / "apps" / "tavelo.png", tavelo::resources::pngFile(image, scale))) return 1;
  }
  return writeFile(theme / "scalable" / "apps" / "tavelo.svg", tavelo::resources::svgFile(image)) ? 0 : 1;
}
