#include "ui/preview.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/main_dialog_fixture.h"

namespace tavelo::ui::test {
namespace {

using Op = HeadlessSurface::Op;
using Segment = HeadlessSurface::Segment;
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlack{0, 0, 0};

class PreviewTest : public MainDialogTest {
 protected:
  HeadlessSurface& box() { return dialog.surface(control::plotBox); }

  // Column 1 of kTwoColumns, transformed: magnitudes 2.5 and |-0.5 + 0.5i| below N/2.
  void computeSpectrum() {
    start();
    box().resize({60, 50});
    inputData(dir.write("in.dat", kTwoColumns), "1", "100");
    click(control::computeButton);
    ASSERT_EQ(state(), State::spectrumReady);
  }

  int redraws() {
    int count = 0;
    for (const HeadlessSurface::Call& call : box().calls()) count += call.op == Op::clear;
    return count;
  }
};

// y = trunc((1 - m * 0.9f / 2.5) * 50) - 1: 4 for m = 2.5, 36 for m = sqrt(0.5); x of
// index 1 is trunc(60 / 2).
const std::vector<Segment> kExpectedCurve{{0, 4, 30, 36, kRed}};

TEST_F(PreviewTest, ComputePsdDrawsTheCurveInOrder) {
  computeSpectrum();
  const std::vector<HeadlessSurface::Call>& calls = box().calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].op, Op::clear);
  EXPECT_EQ(calls[1].op, Op::setPen);
  EXPECT_EQ(calls[1].colour, kRed);
  EXPECT_EQ(calls[2].op, Op::moveTo);
  EXPECT_EQ(calls[3].op, Op::lineTo);
  EXPECT_EQ(calls[4].op, Op::setPen);
  EXPECT_EQ(calls[4].colour, kBlack);  // the pen selected before
  EXPECT_EQ(box().segments(), kExpectedCurve);
  EXPECT_EQ(box().pen(), kBlack);
}

TEST_F(PreviewTest, NothingIsDrawnBeforeTheSpectrumIsReady) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  dialog.paint();
  dialog.runUntilIdle();
  EXPECT_EQ(dialog.commandCount(command::drawPreview), 1);
  EXPECT_TRUE(box().calls().empty());
  EXPECT_FALSE(drawPreview(dialog, session.spectrum()));
}

TEST_F(PreviewTest, EachPaintRequestRedrawsOnceAfterItsHandler) {
  computeSpectrum();
  box().forgetCalls();
  dialog.paint();
  EXPECT_TRUE(box().segments().empty());  // the platform's paint erased the box
  EXPECT_EQ(dialog.posted(), std::deque<int>{command::drawPreview});
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(dialog.runUntilIdle(), 1);
  EXPECT_EQ(redraws(), 1);
  EXPECT_EQ(box().segments(), kExpectedCurve);

  dialog.paint();
  dialog.paint();
  dialog.paint();
  EXPECT_EQ(dialog.runUntilIdle(), 3);
  EXPECT_EQ(redraws(), 4);
  EXPECT_EQ(box().segments(), kExpectedCurve);
}

TEST_F(PreviewTest, RepaintOfTheBoxThatRaisesADialogPaintDoesNotLoop) {
  dialog.paintRequestOnClear = true;
  computeSpectrum();  // draws once; the box's repaint raises a paint request meanwhile
  EXPECT_TRUE(dialog.posted().empty());
  box().forgetCalls();
  dialog.paint();
  EXPECT_EQ(dialog.runUntilIdle(), 1);
  EXPECT_EQ(redraws(), 1);
  EXPECT_TRUE(dialog.posted().empty());
  EXPECT_EQ(box().segments(), kExpectedCurve);
}

// The old curve goes with the new load, even on a platform that keeps what was drawn; a
// refused load keeps the spectrum and its curve.
TEST_F(PreviewTest, NewLoadStopsThePreviewAndEmptiesTheBox) {
  computeSpectrum();
  inputData(dir.file("in.dat"), "3", "100");
  ASSERT_EQ(state(), State::spectrumReady);
  EXPECT_EQ(box().segments(), kExpectedCurve);
  inputData(dir.file("in.dat"), "2", "100");
  ASSERT_EQ(state(), State::dataLoaded);
  EXPECT_TRUE(box().segments().empty());
  box().forgetCalls();
  command(command::drawPreview);
  EXPECT_TRUE(box().calls().empty());
  EXPECT_TRUE(box().segments().empty());
}

TEST_F(PreviewTest, AllZeroSpectrumIsAFlatLineOnTheBottomRow) {
  start();
  box().resize({40, 30});
  inputData(dir.write("zeros.dat", "0\n0\n0\n0\n0\n0\n0\n0\n"), "1", "100");
  click(control::computeButton);
  EXPECT_EQ(box().segments(),
            (std::vector<Segment>{{0, 29, 10, 29, kRed}, {10, 29, 20, 29, kRed}, {20, 29, 30, 29, kRed}}));
}

TEST_F(PreviewTest, SingleSampleClearsTheBoxAndDrawsNoLine) {
  start();
  inputData(dir.write("one.dat", "5\n"), "1", "100");
  click(control::computeButton);
  EXPECT_EQ(redraws(), 1);
  EXPECT_TRUE(box().segments().empty());
  for (const HeadlessSurface::Call& call : box().calls()) {
    EXPECT_NE(call.op, Op::moveTo);
    EXPECT_NE(call.op, Op::lineTo);
  }
  EXPECT_EQ(box().pen(), kBlack);
}

TEST_F(PreviewTest, DefaultBoxIsTheControlsClientArea) {
  start();
  // 40 x 35 dialog units at base units 6 x 13: 60 x 57 pixels, less a one-pixel border.
  EXPECT_EQ(box().size().width, 58);
  EXPECT_EQ(box().size().height, 55);
}

}  // namespace
}  // namespace tavelo::ui::test
