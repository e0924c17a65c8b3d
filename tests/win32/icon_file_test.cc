/*
 * Converts an XPM picture to the bytes of a Windows icon with iconFile, then reads those bytes
 * back by fixed offsets instead of through the converter's own code. The tests first pin the
 * headers and the palette, then compare each of the 32 by 32 pixels with the XPM through pixelAt,
 * which relies on that layout. The last test feeds small hand-made pictures, kept alive by Xpm,
 * and expects an error and no bytes for each one that breaks a rule.
 */
#include "resources/win32/icon_file.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/icon.h"

namespace tavelo::resources {
namespace {

// Little-endian: the bytes 0x34 0x12 give 0x1234. The casts keep a byte of 0x80 or more from being
// sign-extended where char is signed. The caller must make sure that at + 1 lies inside b.
unsigned u16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
unsigned u32(const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// What a viewer shows at (x, y), y counted from the top: 0xRRGGBB, or -1 where the mask
// lets the background through. Read straight from the file's layout: directory (6 bytes),
// one entry (16), header (40), 16 palette entries BGR0, 4-bit rows bottom first (16 bytes
// each), then the 1-bit mask rows (4 bytes each).
long long pixelAt(const std::string& ico, int x, int y) {
  // The directory entry starts at byte 6, and its last field, at 18, holds the image's offset.
  const std::size_t image = u32(ico, 18);
  const std::size_t palette = image + 40;
  const std::size_t colours = palette + 64;
  const std::size_t mask = colours + 32 * 16;
  const int row = 31 - y;
  // The mask is tested before the colour because a set bit hides whatever colour is stored. The
  // leftmost pixel is the highest bit: x = 10 looks at byte 1, bit 0x20.
  if (static_cast<unsigned char>(ico[mask + row * 4 + x / 8]) & (0x80 >> (x % 8))) return -1;
  const unsigned char pair = static_cast<unsigned char>(ico[colours + row * 16 + x / 2]);
  // Two pixels share a byte, the even x in the high half: 0x3A means entry 3 on the left and entry
  // 10 on the right.
  const std::size_t entry = palette + 4 * ((x % 2 == 0) ? pair >> 4 : pair & 0x0F);
  return static_cast<unsigned char>(ico[entry + 2]) << 16 | static_cast<unsigned char>(ico[entry + 1]) << 8 |
         static_cast<unsigned char>(ico[entry]);
}

TEST(IconFile, DirectoryAndHeaderDescribeOne32By32FourBitImage) {
  const IconFile icon = iconFile(iconXpm());
  ASSERT_EQ(icon.error, "");
  const std::string& b = icon.bytes;
  // Fatal on a mismatch, since the reads below index the string unchecked.
  ASSERT_EQ(b.size(), 6u + 16 + 40 + 64 + 512 + 128);
  EXPECT_EQ(u16(b, 0), 0u);                         // reserved
  EXPECT_EQ(u16(b, 2), 1u);                         // an icon
  EXPECT_EQ(u16(b, 4), 1u);                         // one image
  EXPECT_EQ(static_cast<unsigned char>(b[6]), 32);  // width
  EXPECT_EQ(static_cast<unsigned char>(b[7]), 32);  // height
  EXPECT_EQ(static_cast<unsigned char>(b[8]), 16);  // colours
  EXPECT_EQ(u16(b, 10), 1u);                        // planes
  EXPECT_EQ(u16(b, 12), 4u);                        // bits per pixel
  // The image's size without directory and entry: 40 + 64 + 512 + 128. It starts right after those
  // two, at 6 + 16 = 22.
  EXPECT_EQ(u32(b, 14), 744u);
  EXPECT_EQ(u32(b, 18), 22u);
  EXPECT_EQ(u32(b, 22), 40u);
  EXPECT_EQ(u32(b, 26), 32u);
  EXPECT_EQ(u32(b, 30), 64u);  // colour image and mask together
  EXPECT_EQ(u16(b, 34), 1u);
  EXPECT_EQ(u16(b, 36), 4u);
  EXPECT_EQ(u32(b, 38), 0u);  // not compressed
}

TEST(IconFile, PaletteIsTheSixteenStandardColours) {
  const IconFile icon = iconFile(iconXpm());
  const std::vector<unsigned> expected = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  ASSERT_EQ(iconPalette().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(iconPalette()[i], expected[i]) << i;
    // The palette follows the header at 22 + 40 = 62, so entry 2 starts at byte 70.
    const std::size_t at = 62 + 4 * i;
    EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(icon.bytes[at + 2]) << 16 |
                                    static_cast<unsigned char>(icon.bytes[at + 1]) << 8 |
                                    static_cast<unsigned char>(icon.bytes[at])),
              expected[i])
        << i;
  }
}

TEST(IconFile, EveryPixelShowsItsXpmColourOrTheBackground) {
  const std::span<const char* const> xpm = iconXpm();
  const IconFile icon = iconFile(xpm);
  ASSERT_EQ(icon.error, "");
  int colours = 0;
  // The starred fields, width and height, are skipped and not counted, hence the expected 1.
  ASSERT_EQ(std::sscanf(xpm[0], "%*d %*d %d", &colours), 1);
  std::map<char, long long> colourOf;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = xpm[static_cast<std::size_t>(i)];
    // In "x c #FF0000" the colour starts at index 4, and its hex digits at 5, past the '#'.
    colourOf[line[0]] = line.substr(4) == "None" ? -1 : std::stoll(line.substr(5), nullptr, 16);
  }
  int transparent = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The pixel rows come after the values line and the colour lines.
      const char c = xpm[static_cast<std::size_t>(1 + colours + y)][x];
      EXPECT_EQ(pixelAt(icon.bytes, x, y), colourOf.at(c)) << "x " << x << " y " << y;
      transparent += colourOf.at(c) < 0;
    }
  }
  // Without one transparent pixel the mask's -1 would never have been compared.
  EXPECT_GT(transparent, 0);
}

// An XPM of `lines`, as the C array of its lines.
struct Xpm {
  // The pointers lead into the strings of text, so text must not change afterwards, and a copied
  // Xpm would still point into the original.
  explicit Xpm(std::vector<std::string> lines) : text(std::move(lines)) {
    for (const std::string& line : text) pointers.push_back(line.c_str());
  }
  std::vector<std::string> text;
  std::vector<const char*> pointers;
};

// 32 rows of 32 pixels, all `c` but the first pixel, which is `first`.
std::vector<std::string> image(std::vector<std::string> head, char first, char c) {
  for (int y = 0; y < 32; ++y) head.push_back(std::string(1, y == 0 ? first : c) + std::string(31, c));
  return head;
}

// The accepted picture comes first: it shows that the helper's rows are good, so a refusal below
// is due to the one thing its case changes.
TEST(IconFile, RefusesWhatA16ColourIconCannotHold) {
  const Xpm accepted(image({"32 32 1 1", "x c #000000"}, 'x', 'x'));
  EXPECT_EQ(iconFile(accepted.pointers).error, "");
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"colour off the palette", image({"32 32 1 1", "x c #123456"}, 'x', 'x')},
      {"named colour", image({"32 32 1 1", "x c red"}, 'x', 'x')},
      {"16 by 16", {"16 16 1 1", "x c #000000"}},
      {"two characters a pixel", image({"32 32 1 2", "x c #000000"}, 'x', 'x')},
      {"rows missing", {"32 32 1 1", "x c #000000", std::string(32, 'x')}},
      {"pixel without a colour", image({"32 32 1 1", "x c #000000"}, 'y', 'x')},
      {"no values line", {}},
  };
  for (const auto& c : cases) {
    const Xpm xpm(c.lines);
    const IconFile icon = iconFile(xpm.pointers);
    EXPECT_NE(icon.error, "") << c.name;
    EXPECT_EQ(icon.bytes, "") << c.name;
  }
}

}  // namespace
}  // namespace tavelo::resources
