// Dialog units to pixels at the dialog font's base units.

#include "ui/qt/dialog_units.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/ui/qt/qt_test_app.h"

namespace tavelo::ui {
namespace {

using test::PrintTo;

// Checks the conversion in two stages: first the pair of base units measured from the dialog font,
// then the pixel lengths and control rectangles worked out from such a pair. The later tests pass
// their base units in as literals, so they give the same result whatever fonts are installed.
TEST(DialogFont, IsDejaVuSansWithBaseUnitsSevenByThirteen) {
  const QFont font = dialogFont();
  // QFontInfo reports the font that was really matched, while QFont only repeats the request, so a
  // substituted font fails here.
  EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
  EXPECT_EQ(QFontInfo(font).pixelSize(), 11);
  // The 52 letters are 353 pixels wide at 11 pixels: 353 / 26 = 13 halves, 6.8 rounds to 7.
  EXPECT_EQ(QFontMetrics(font).horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), 353);
  EXPECT_EQ(baseUnits(font), (BaseUnits{7, 13}));
}

TEST(DialogFont, BaseUnitsFollowTheFont) {
  QFont font = dialogFont();
  font.setPixelSize(10);  // 321 pixels for the letters: 6.17, and 11 high
  // 321 / 26 = 12 whole halves, so the width is 6 with nothing to round.
  EXPECT_EQ(baseUnits(font), (BaseUnits{6, 11}));
}

struct Conversion {
  const char* name;
  int units;
  BaseUnits base;
  // Pixels for units * first base unit / 4; `down` is units * second base unit / 8.
  int across;
  int down;
};

class DialogUnits : public testing::TestWithParam<Conversion> {};

// A half goes away from zero on both sides: 465.5 gives 466 and -4.5 gives -5.
TEST_P(DialogUnits, RoundToTheNearestPixelHalvesUp) {
  const Conversion& c = GetParam();
  EXPECT_EQ(pixelsAcross(c.units, c.base), c.across);
  EXPECT_EQ(pixelsDown(c.units, c.base), c.down);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogUnits,
                         testing::Values(Conversion{"Zero", 0, {7, 13}, 0, 0},
                                         Conversion{"DialogWidthAndHeight", 266, {7, 13}, 466, 432},  // 465.5, 432.25
                                         Conversion{"MainHeight", 173, {7, 13}, 303, 281},            // 302.75, 281.125
                                         Conversion{"PlotBoxHeight", 35, {7, 13}, 61, 57},            // 61.25, 56.875
                                         Conversion{"ExactQuarters", 4, {6, 13}, 6, 7},               // 6, 6.5
                                         Conversion{"OneUnit", 1, {6, 13}, 2, 2},                     // 1.5, 1.625
                                         Conversion{"JustBelowHalf", 3, {5, 11}, 4, 4},               // 3.75, 4.125
                                         Conversion{"Negative", -3, {6, 13}, -5, -5}),                // -4.5, -4.875
                         test::RowName());

TEST(DialogUnits, ControlRectangleConvertsEachCoordinate) {
  const resources::Control plot{10, resources::ControlKind::editField, "", 100, 55, 40, 35, 0};
  // Left and width use the horizontal base unit, 40 * 7 / 4 = 70; top and height use the vertical
  // one, 35 * 13 / 8 = 56.875, so 57.
  EXPECT_EQ(controlRect(plot, {7, 13}), QRect(175, 89, 70, 57));  // 89.375 -> 89
}

}  // namespace
}  // namespace tavelo::ui
