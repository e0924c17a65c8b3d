/*
 * Follows the program's icon from its XPM lines to the PNG and SVG files made from it. The XPM is
 * first read into an image whose pixels are spot-checked, and malformed XPMs must be refused with
 * a reason. The written files are then judged by outside programs: a Python script decodes each
 * PNG, and the SVG is rendered to a PNG that takes the same path, so the writers are not checked
 * by their own code.
 */
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/desktop/icon_image.h"
#include "resources/desktop/png_file.h"
#include "resources/desktop/svg_file.h"
#include "resources/icon.h"
#include "tests/support/named_case.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo::resources {
namespace {

using test::PrintTo;

// A failed conversion is recorded but the image is still returned, since gtest's ASSERT macros
// work only in functions that return void.
IconImage theIcon() {
  IconImage image = iconImage(iconXpm());
  EXPECT_EQ(image.error, "");
  return image;
}

// The pixels of a PNG file as read by a reader of our own in Python's standard library.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
// The script's output is read as width, height and then one hexadecimal word per pixel. If it
// prints nothing, the sizes are 0 and there are no pixels, so the callers' ASSERT on the width
// stops them before they index.
Decoded decodePng(const std::string& path) {
  const test::ProgramResult run =
      test::runPython(std::string(TAVELO_SOURCE_DIR) + "/tests/desktop/png_pixels.py", {path});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  Decoded decoded;
  std::istringstream in(run.standardOutput);
  in >> decoded.width >> decoded.height;
  std::string hex;
  while (in >> hex) decoded.pixels.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
  return decoded;
}

TEST(IconImage, ReadsTheColoursOfTheXpm) {
  // Pixels are addressed as column, then row, and packed as red, green, blue, alpha from the
  // highest byte down: 0x800000FF is half-bright red, fully opaque.
  const IconImage image = theIcon();
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 32);
  EXPECT_EQ(image.at(0, 0), 0x000000FFu);    // black frame, top left
  EXPECT_EQ(image.at(1, 1), 0xFFFFFFFFu);    // white inner edge
  EXPECT_EQ(image.at(31, 0), 0x00000000u);   // transparent
  EXPECT_EQ(image.at(4, 3), 0x800000FFu);    // dark red waveform
  EXPECT_EQ(image.at(6, 12), 0xFF0000FFu);   // bright red arrow
  EXPECT_EQ(image.at(24, 22), 0x0000FFFFu);  // a blue bar
  EXPECT_EQ(image.at(30, 30), 0x808080FFu);  // dark grey shadow
}

// The error is a fragment to be found somewhere in the message, so the wording around it may
// change.
struct BadXpm {
  const char* name;
  std::vector<const char*> lines;
  const char* error;
};

class IconImageRefuses : public testing::TestWithParam<BadXpm> {};

TEST_P(IconImageRefuses, SaysWhy) {
  const IconImage image = iconImage(GetParam().lines);
  EXPECT_NE(image.error.find(GetParam().error), std::string::npos) << image.error;
  EXPECT_TRUE(image.pixels.empty());
}

// The first line of an XPM gives width, height, colours and characters per pixel. "2 2 1 1"
// therefore promises two pixel rows, and MissingRow supplies one.
INSTANTIATE_TEST_SUITE_P(
    Table, IconImageRefuses,
    testing::Values(BadXpm{"NoValuesLine", {"two by two"}, "values line"},
                    BadXpm{"TwoCharactersPerPixel", {"2 1 1 2", "aa c None", "aaaa"}, "one character"},
                    BadXpm{"MissingRow", {"2 2 1 1", "a c None", "aa"}, "as many lines"},
                    BadXpm{"ColourByName", {"1 1 1 1", "a c red", "a"}, "colour line"},
                    BadXpm{"ShortRow", {"2 1 1 1", "a c #000000", "a"}, "pixel row 1"},
                    BadXpm{"UnknownPixel", {"1 1 1 1", "a c #000000", "b"}, "'b'"}),
    test::RowName());

TEST(Checksums, StandardCheckValues) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(adler32("Wikipedia"), 0x11E60398u);
  EXPECT_EQ(adler32(""), 1u);
}

// At 4 x the image data is 128 rows of 513 bytes: more than one stored block.
class PngFile : public testing::TestWithParam<int> {};

TEST_P(PngFile, AnIndependentReaderSeesEveryPixelScaled) {
  const int scale = GetParam();
  const IconImage image = theIcon();
  const test::TempDir dir;
  const std::string path = dir.write("icon.png", pngFile(image, scale));
  const Decoded decoded = decodePng(path);
  ASSERT_EQ(decoded.width, 32 * scale);
  ASSERT_EQ(decoded.height, 32 * scale);
  ASSERT_EQ(decoded.pixels.size(), static_cast<std::size_t>(decoded.width * decoded.height));
  // Wrong pixels are counted so that a broken file gives one failure instead of thousands. Integer
  // division undoes the scaling: at scale 4 the columns 4 to 7 all map to column 1 of the icon.
  int wrong = 0;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x)
      wrong += decoded.pixels[static_cast<std::size_t>(y * decoded.width + x)] != image.at(x / scale, y / scale);
  EXPECT_EQ(wrong, 0);
}

// At scale 4 a row is 128 pixels of 4 bytes and a filter byte, 513 in all; 128 rows make 65664
// bytes, and a stored deflate block holds at most 65535.
INSTANTIATE_TEST_SUITE_P(Scales, PngFile, testing::Values(1, 2, 4));

TEST(SvgFile, IsWellFormedAndDrawsThePixelsOfTheImage) {
  const IconImage image = theIcon();
  const test::TempDir dir;
  const std::string svg = dir.write("icon.svg", svgFile(image));
  const test::ProgramResult lint = test::runProgram("/usr/bin/xmllint", {"--noout", svg});
  EXPECT_EQ(lint.exitStatus, 0) << lint.standardError;

  const std::string png = dir.file("rendered.png");
  // Rendering at the icon's own 32 x 32 lets each output pixel be compared with exactly one icon
  // pixel.
  const test::ProgramResult render =
      test::runProgram("/usr/bin/rsvg-convert", {"-w", "32", "-h", "32", "-o", png, svg});
  ASSERT_EQ(render.exitStatus, 0) << render.standardError;
  const Decoded decoded = decodePng(png);
  ASSERT_EQ(decoded.width, 32);
  ASSERT_EQ(decoded.height, 32);
  ASSERT_EQ(decoded.pixels.size(), 32u * 32u);
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The low byte is alpha. Where the icon is transparent only that byte must be 0 in the
      // rendering; elsewhere all four bytes must match.
      const std::uint32_t want = image.at(x, y);
      const std::uint32_t got = decoded.pixels[static_cast<std::size_t>(y * 32 + x)];
      // A transparent pixel has no colour to compare.
      wrong += (want & 0xFFu) == 0 ? (got & 0xFFu) != 0 : got != want;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tavelo::resources
