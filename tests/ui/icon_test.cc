#include "resources/icon.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tavelo::resources {
namespace {

struct Image {
  int width = 0, height = 0, colours = 0, charsPerPixel = 0;
  std::map<char, std::string> palette;  // pixel character -> colour
  std::vector<std::string_view> pixels;
};

Image parse() {
  const std::span<const char* const> lines = iconXpm();
  Image image;
  EXPECT_EQ(std::sscanf(lines[0], "%d %d %d %d", &image.width, &image.height, &image.colours, &image.charsPerPixel), 4);
  for (int i = 1; i <= image.colours; ++i) {
    const std::string_view line = lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(line.substr(1, 3), " c ") << line;
    image.palette[line[0]] = std::string(line.substr(4));
  }
  for (std::size_t i = static_cast<std::size_t>(image.colours) + 1; i < lines.size(); ++i)
    image.pixels.push_back(lines[i]);
  return image;
}

// Pixels of `colour` inside the rectangle [x0, x1) x [y0, y1).
int count(const Image& image, std::string_view colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      n += image.palette.at(image.pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) == colour;
  return n;
}

TEST(Icon, ThirtyTwoSquareInAtMostSixteenColours) {
  const Image image = parse();
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 32);
  EXPECT_EQ(image.charsPerPixel, 1);
  EXPECT_LE(image.colours, 17);  // sixteen colours and the transparent one
  ASSERT_EQ(image.pixels.size(), 32u);
  for (std::string_view row : image.pixels) {
    ASSERT_EQ(row.size(), 32u);
    for (char c : row) EXPECT_TRUE(image.palette.count(c)) << c;
  }
}

TEST(Icon, PanelsWaveformArrowAndBarsWhereTheyBelong) {
  const Image image = parse();
  EXPECT_GT(count(image, "None", 0, 0, 32, 32), 200);    // transparent background
  EXPECT_GT(count(image, "#C0C0C0", 0, 0, 16, 16), 40);  // grey panel top left
  EXPECT_GT(count(image, "#800000", 0, 0, 16, 16), 10);  // its dark red waveform
  EXPECT_EQ(count(image, "#800000", 16, 0, 32, 32), 0);
  EXPECT_GT(count(image, "#FF0000", 4, 10, 20, 22), 20);   // the bright red arrow, mid icon
  EXPECT_GT(count(image, "#C0C0C0", 16, 16, 32, 32), 40);  // grey panel bottom right
  EXPECT_EQ(count(image, "#0000FF", 0, 0, 16, 32), 0);
  // Four blue bars of four different heights.
  std::vector<int> heights;
  for (int x = 16; x < 32; ++x) {
    const int h = count(image, "#0000FF", x, 16, x + 1, 32);
    if (h > 0 && (heights.empty() || count(image, "#0000FF", x - 1, 16, x, 32) == 0)) heights.push_back(h);
  }
  ASSERT_EQ(heights.size(), 4u);
  EXPECT_EQ(std::set<int>(heights.begin(), heights.end()).size(), 4u);
}

}  // namespace
}  // namespace tavelo::resources
