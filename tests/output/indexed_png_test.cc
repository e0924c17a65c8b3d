// The PNG of an indexed image that the SVG canvas embeds: decoded by a reader of our own
// in Python's standard library (its zlib, not ours), every pixel is its index's colour,
// for images of runs, of repeated rows and of noise; and base64 as RFC 4648 gives it.

#include "output/indexed_png.h"

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/colour_map.h"
#include "tests/support/named_case.h"
#include "tests/support/python_run.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;

std::uint32_t rgba(PlotColour c) {
  return (static_cast<std::uint32_t>(c.red) << 24) | (static_cast<std::uint32_t>(c.green) << 16) |
         (static_cast<std::uint32_t>(c.blue) << 8) | 0xFFu;
}

struct ImageCase {
  const char* name;
  int columns;
  int rows;
  int kind;  // 0 noise, 1 runs, 2 every row the same, 3 one index
};

class IndexedPng : public testing::TestWithParam<ImageCase> {};

TEST_P(IndexedPng, DecodesToThePaletteColours) {
  const ImageCase& c = GetParam();
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(c.columns) * c.rows);
  std::mt19937 random(11);
  for (int r = 0; r < c.rows; ++r) {
    for (int x = 0; x < c.columns; ++x) {
      std::uint8_t& v = indices[static_cast<std::size_t>(r) * c.columns + x];
      switch (c.kind) {
        case 0: v = static_cast<std::uint8_t>(random() & 0xFFu); break;
        case 1: v = static_cast<std::uint8_t>((x / 7 + r * 3) & 0xFFu); break;
        case 2: v = static_cast<std::uint8_t>((x * 5) & 0xFFu); break;
        default: v = 200; break;
      }
    }
  }
  const std::span<const PlotColour> palette(viridis());
  const std::string png = indexedPng({c.columns, c.rows, indices, palette});
  const test::TempDir dir;
  const std::string path = dir.write("cells.png", png);
  const test::ProgramResult run = test::runPython(test::sourceFile("tests/desktop/png_pixels.py"), {path});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::istringstream in(run.standardOutput);
  int width = 0, height = 0;
  in >> width >> height;
  ASSERT_EQ(width, c.columns);
  ASSERT_EQ(height, c.rows);
  std::string hex;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    ASSERT_TRUE(in >> hex);
    ASSERT_EQ(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)), rgba(palette[indices[k]])) << "pixel " << k;
  }
  EXPECT_FALSE(in >> hex);
  // Runs and repeated rows are stored as repeats: far smaller than the pixels.
  if (c.kind == 1) {
    EXPECT_LT(png.size(), indices.size() / 2);
  }
  if (c.kind >= 2) {
    EXPECT_LT(png.size(), 900 + indices.size() / 20);  // the palette alone is 780 bytes
  }
}

INSTANTIATE_TEST_SUITE_P(Images, IndexedPng,
                         testing::Values(ImageCase{"Noise", 61, 37, 0}, ImageCase{"Runs", 300, 40, 1},
                                         ImageCase{"RepeatedRows", 120, 90, 2}, ImageCase{"OneIndex", 500, 20, 3},
                                         ImageCase{"OnePixel", 1, 1, 0}, ImageCase{"OneTallColumn", 1, 256, 0}),
                         test::RowName{});

TEST(IndexedPng, NoPixelsNoFile) {
  const std::span<const PlotColour> palette(viridis());
  EXPECT_EQ(indexedPng({0, 5, {}, palette}), "");
}

TEST(Base64, TheStandardsVectors) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64("foob"), "Zm9vYg==");
  EXPECT_EQ(base64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64(std::string("\xff\xfe\x00", 3)), "//4A");
}

}  // namespace
}  // namespace tavelo
