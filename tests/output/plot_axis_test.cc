// Axis ticks and their labels: nice steps, exact label texts with and without SI
// prefixes, linear and logarithmic tick sets for many ranges, and the pixel mapping.

#include "output/plot_axis.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// Compares ticks, label texts, pixel positions and readouts with literal expectations, most of
// them rows of a table. A row is a struct that a parameterised test reads through GetParam, and
// test::RowName supplies the names of the generated cases. The tick tests build a bare axis with
// axisOver, let setLinearTicks or setLogTicks fill axis.ticks in place, and then compare the
// flattened labels and the tick values. The two styles here stand for an SI-prefixed unit and for
// bare numbers, and the tick and readout tables choose between them by a flag.
const TickStyle kHertz{true, "Hz"};
const TickStyle kPlain{false, ""};

// Unlabelled ticks leave no trace in the result: "1 Hz", "", "10 Hz" becomes "1 Hz|10 Hz". The
// minor ticks of a logarithmic axis therefore have to be checked through the tick count instead.
std::string joinedLabels(const PlotAxis& axis) {
  std::string text;
  for (const PlotTick& tick : axis.ticks) {
    if (tick.label.empty()) continue;
    if (!text.empty()) text += '|';
    text += tick.label;
  }
  return text;
}

// The pixel range starts at 100 rather than 0, so a mapping that forgets the offset fails. A
// length of 400 runs from pixel 100 to 500; the ticks are left for the caller to set.
PlotAxis axisOver(double low, double high, double length, bool logarithmic = false) {
  PlotAxis axis;
  axis.low = low;
  axis.high = high;
  axis.logarithmic = logarithmic;
  axis.pixelLow = 100.0;
  axis.pixelHigh = 100.0 + length;
  return axis;
}

// The expected step is mantissa times ten to the exponent, so 5 and 3 mean 5000.
struct StepCase {
  const char* name;
  double span;
  int maxSteps;
  int mantissa;
  int exponent;
};

class NiceStepTable : public testing::TestWithParam<StepCase> {};

TEST_P(NiceStepTable, IsTheSmallestOneTwoFiveStepThatFits) {
  const StepCase& c = GetParam();
  const NiceStep step = niceStep(c.span, c.maxSteps);
  EXPECT_EQ(step.mantissa, c.mantissa);
  EXPECT_EQ(step.exponent, c.exponent);
  // The step has to cover the span in at most maxSteps. The relative slack keeps an exact fit,
  // such as 0.3 in three steps of 0.1, from failing on the rounding of the division.
  EXPECT_LE(c.span / step.value(), c.maxSteps * (1 + 1e-12));
}

// The raw step is span over maxSteps, raised to the next 1, 2 or 5 times a power of ten: 22050 /
// 10 = 2205 becomes 5000. Seven in one step becomes ten, written as mantissa 1 with exponent 1,
// not as mantissa 10. 2.0001 must go on to 5, so any rounding tolerance has to stay well below
// that excess.
INSTANTIATE_TEST_SUITE_P(
    Steps, NiceStepTable,
    testing::Values(StepCase{"FiftyHertzInTen", 50, 10, 5, 0}, StepCase{"NyquistOfCdInTen", 22050, 10, 5, 3},
                    StepCase{"OneInTenIsATenth", 1, 10, 1, -1}, StepCase{"ExactFitKeepsTheStep", 0.3, 3, 1, -1},
                    StepCase{"TwoHundredFortyDecibelsInFifteen", 240, 15, 2, 1},
                    StepCase{"TenInFiveIsTwo", 10, 5, 2, 0}, StepCase{"PicoRangeInFour", 1e-12, 4, 5, -13},
                    StepCase{"SevenInOneGoesToTen", 7, 1, 1, 1}, StepCase{"JustAboveTwoGoesToFive", 2.0001, 1, 5, 0}),
    test::RowName{});

// The value is the integer n times ten to the exponent, which lets a label be exact in decimal: 15
// with exponent 2 is 1500.
struct LabelCase {
  const char* name;
  long long n;
  int exponent;
  bool si;
  const char* unit;
  const char* text;
};

class TickLabelTable : public testing::TestWithParam<LabelCase> {};

TEST_P(TickLabelTable, IsTheExactDecimalText) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(tickLabel(c.n, c.exponent, TickStyle{c.si, c.unit}), c.text);
}

// Prefixes move in thousands, so 500 stays plain while 1500 becomes 1.5 k; zero takes no prefix
// whatever its exponent, and 3e27 stays on the last prefix as 3000 Y. Without prefixes, 0.0001 and
// 500000 are written out, while 2e-5 and 1.5e6 turn scientific. The micro sign is spelled as its
// UTF-8 bytes; the H after it is no hex digit, so the escape ends there.
INSTANTIATE_TEST_SUITE_P(Labels, TickLabelTable,
                         testing::Values(LabelCase{"KiloWithDecimal", 15, 2, true, "Hz", "1.5 kHz"},
                                         LabelCase{"OneKilo", 1, 3, true, "Hz", "1 kHz"},
                                         LabelCase{"HundredsStayPlain", 5, 2, true, "Hz", "500 Hz"},
                                         LabelCase{"Milli", 2, -2, true, "Hz", "20 mHz"},
                                         LabelCase{"Micro", 1, -6, true, "Hz", "1 \xC2\xB5Hz"},
                                         LabelCase{"ZeroWithUnit", 0, 5, true, "Hz", "0 Hz"},
                                         LabelCase{"NegativeKilo", -25, 2, true, "Hz", "-2.5 kHz"},
                                         LabelCase{"TrailingZerosOfNDropped", 1200, -3, true, "Hz", "1.2 Hz"},
                                         LabelCase{"BeyondTheLastPrefix", 3, 27, true, "Hz", "3000 YHz"},
                                         LabelCase{"PrefixWithoutUnit", 1, 3, true, "", "1 k"},
                                         LabelCase{"PlainDecimal", -35, -1, false, "", "-3.5"},
                                         LabelCase{"PlainTenThousandth", 1, -4, false, "", "0.0001"},
                                         LabelCase{"PlainSmallGoesScientific", 2, -5, false, "", "2e-5"},
                                         LabelCase{"PlainLargeGoesScientific", 15, 5, false, "", "1.5e6"},
                                         LabelCase{"PlainBelowAMillion", 5, 5, false, "", "500000"},
                                         LabelCase{"PlainZero", 0, -3, false, "", "0"},
                                         LabelCase{"DecibelsArePlain", -240, 0, false, "", "-240"}),
                         test::RowName{});

struct TicksCase {
  const char* name;
  double low;
  double high;
  double length;
  // Length over this spacing bounds the number of steps: 300 pixels at 100 per tick allow three,
  // so 0 to 1500 goes in steps of 500.
  double pixelsPerTick;
  bool si;
  bool logarithmic;
  const char* labels;  // the labelled ticks, in order
  double first;        // the first and last tick values
  double last;
  std::size_t count;  // every tick, labelled or not
};

class AxisTicksTable : public testing::TestWithParam<TicksCase> {};

TEST_P(AxisTicksTable, AreTheNiceValuesWithTheirLabels) {
  const TicksCase& c = GetParam();
  PlotAxis axis = axisOver(c.low, c.high, c.length, c.logarithmic);
  const TickStyle& style = c.si ? kHertz : kPlain;
  if (c.logarithmic)
    setLogTicks(axis, c.pixelsPerTick, style);
  else
    setLinearTicks(axis, c.pixelsPerTick, style);
  EXPECT_EQ(joinedLabels(axis), c.labels);
  // This has to stop the test on a mismatch, because front and back below are undefined on an
  // empty vector.
  ASSERT_EQ(axis.ticks.size(), c.count);
  // Exact equality is intended: a tick at 0.3 must be the double nearest 0.3, whereas 3 * 0.1
  // gives 0.30000000000000004.
  EXPECT_EQ(axis.ticks.front().value, c.first);
  EXPECT_EQ(axis.ticks.back().value, c.last);
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    const PlotTick& tick = axis.ticks[i];
    // The slack is relative to the bound and so vanishes at zero: an axis from 0 may not have a
    // tick even slightly below it.
    EXPECT_GE(tick.value, c.low - 1e-9 * std::abs(c.low)) << i;
    EXPECT_LE(tick.value, c.high + 1e-9 * std::abs(c.high)) << i;
    EXPECT_DOUBLE_EQ(tick.pixel, toPixel(axis, tick.value)) << i;
    // Strictly rising values also rule out duplicates where one decade's ticks meet the next.
    if (i > 0) {
      EXPECT_GT(tick.value, axis.ticks[i - 1].value) << i;
    }
  }
}

// Five full decades have nine ticks each plus the closing one, 46 in all; 0.1 to 50 has 9 + 9 + 5
// = 23. Twelve decades on 300 pixels leave 25 pixels each, so labels 100 pixels apart fall on
// every fourth power and the 13 ticks are the powers alone. A range need not end on a tick: 22050
// stops at 20000.
INSTANTIATE_TEST_SUITE_P(
    Ranges, AxisTicksTable,
    testing::Values(
        TicksCase{"ZeroToFiftyHertz", 0, 50, 1000, 100, true, false,
                  "0 Hz|5 Hz|10 Hz|15 Hz|20 Hz|25 Hz|30 Hz|35 Hz|40 Hz|45 Hz|50 Hz", 0, 50, 11},
        TicksCase{"ZeroToNyquistOfCd", 0, 22050, 1000, 100, true, false, "0 Hz|5 kHz|10 kHz|15 kHz|20 kHz", 0, 20000,
                  5},
        TicksCase{"TenthOfAHertz", 0, 0.1, 500, 100, true, false, "0 Hz|20 mHz|40 mHz|60 mHz|80 mHz|100 mHz", 0, 0.1,
                  6},
        TicksCase{"HertzToKilohertz", 0, 1500, 300, 100, true, false, "0 Hz|500 Hz|1 kHz|1.5 kHz", 0, 1500, 4},
        TicksCase{"AcrossZero", -1000, 1000, 400, 100, true, false, "-1 kHz|-500 Hz|0 Hz|500 Hz|1 kHz", -1000, 1000, 5},
        TicksCase{"OffsetRangeStartsInside", 47.3, 52.9, 600, 100, true, false, "48 Hz|49 Hz|50 Hz|51 Hz|52 Hz", 48, 52,
                  5},
        TicksCase{"PicoToOneInDecibels", -240, 0, 600, 40, false, false,
                  "-240|-220|-200|-180|-160|-140|-120|-100|-80|-60|-40|-20|0", -240, 0, 13},
        TicksCase{"TenthsAreExact", 0, 0.3, 120, 40, false, false, "0|0.1|0.2|0.3", 0, 0.3, 4},
        TicksCase{"Micros", 0, 5e-6, 200, 40, false, false, "0|1e-6|2e-6|3e-6|4e-6|5e-6", 0, 5e-6, 6},
        TicksCase{"Millions", 0, 2e6, 160, 40, false, false, "0|500000|1e6|1.5e6|2e6", 0, 2e6, 5},
        TicksCase{"FiveDecades", 1, 1e5, 1000, 100, true, true, "1 Hz|10 Hz|100 Hz|1 kHz|10 kHz|100 kHz", 1, 1e5, 46},
        TicksCase{"RoomyDecadesLabelTwoAndFive", 0.1, 50, 1100, 100, true, true,
                  "100 mHz|200 mHz|500 mHz|1 Hz|2 Hz|5 Hz|10 Hz|20 Hz|50 Hz", 0.1, 50, 23},
        TicksCase{"CrowdedDecadesLabelEveryFourth", 1, 1e12, 300, 100, true, true, "1 Hz|10 kHz|100 MHz|1 THz", 1, 1e12,
                  13},
        TicksCase{"OneDecade", 10, 100, 600, 100, true, true, "10 Hz|20 Hz|50 Hz|100 Hz", 10, 100, 10},
        // log10(50) - log10(5) is a rounding error below 1.
        TicksCase{"OneDecadeBetweenPowersOfTen", 5, 50, 600, 100, true, true, "5 Hz|10 Hz|20 Hz|50 Hz", 5, 50, 10},
        TicksCase{"LessThanADecadeIsLinear", 20, 50, 300, 100, true, true, "20 Hz|30 Hz|40 Hz|50 Hz", 20, 50, 4}),
    test::RowName{});

// The pairs are an empty, a reversed, an endless and a not-a-number range. Both tick setters must
// return with no ticks rather than loop or divide by a zero span.
TEST(AxisTicks, NoneForAnEmptyOrEndlessRange) {
  const std::vector<std::pair<double, double>> ranges = {{1.0, 1.0}, {2.0, 1.0}, {0.0, INFINITY}, {NAN, 1.0}};
  for (const auto& [low, high] : ranges) {
    PlotAxis axis = axisOver(low, high, 500);
    setLinearTicks(axis, 100, kPlain);
    EXPECT_TRUE(axis.ticks.empty()) << low << " " << high;
    axis.logarithmic = true;
    setLogTicks(axis, 100, kPlain);
    EXPECT_TRUE(axis.ticks.empty()) << low << " " << high;
  }
}

struct MappingCase {
  const char* name;
  bool logarithmic;
  double value;
  double pixel;
};

class PixelMappingTable : public testing::TestWithParam<MappingCase> {};

TEST_P(PixelMappingTable, GoesBothWays) {
  const MappingCase& c = GetParam();
  // 10 to 1000 over pixels 100 to 500; a vertical axis runs the other way, same rules.
  PlotAxis axis = axisOver(10, 1000, 400, c.logarithmic);
  EXPECT_NEAR(toPixel(axis, c.value), c.pixel, 1e-9);
  EXPECT_NEAR(fromPixel(axis, c.pixel), c.value, 1e-9 * c.value);
  // Swapping the ends mirrors the axis about its middle, so pixel p becomes 100 + 500 - p; the
  // value beyond the end moves from 700 to -100.
  std::swap(axis.pixelLow, axis.pixelHigh);
  EXPECT_NEAR(toPixel(axis, c.value), 600 - c.pixel, 1e-9);
}

// On the linear axis 505 is the mean of 10 and 1000 and lands halfway, at 300; on the logarithmic
// one 100 does, one decade of two. 10000 is a further decade of 200 pixels, at 700: positions
// outside the range are not clamped.
INSTANTIATE_TEST_SUITE_P(
    Values, PixelMappingTable,
    testing::Values(MappingCase{"LinearLow", false, 10, 100}, MappingCase{"LinearHigh", false, 1000, 500},
                    MappingCase{"LinearMiddle", false, 505, 300}, MappingCase{"LogLow", true, 10, 100},
                    MappingCase{"LogMiddleDecade", true, 100, 300}, MappingCase{"LogHigh", true, 1000, 500},
                    MappingCase{"LogBeyond", true, 10000, 700}),
    test::RowName{});

// A negative value must give the same infinity as zero, although its plain logarithm would be NaN.
TEST(PixelMapping, ALogAxisPutsZeroFarBelow) {
  EXPECT_EQ(toPixel(axisOver(10, 1000, 400, true), 0.0), -INFINITY);
  EXPECT_EQ(toPixel(axisOver(10, 1000, 400, true), -5.0), -INFINITY);
}

struct ReadoutCase {
  const char* name;
  double value;
  bool si;
  const char* text;
};

class ReadoutTable : public testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTable, HasFourSignificantDigits) {
  const ReadoutCase& c = GetParam();
  EXPECT_EQ(readoutNumber(c.value, c.si ? kHertz : kPlain), c.text);
}

// Rounding comes before the trailing zeros are dropped: 99.996 rounds to 100.0 and reads 100, and
// 0.0201 reads 20.1 m. A value that is not finite reads as a dash without a unit.
INSTANTIATE_TEST_SUITE_P(Values, ReadoutTable,
                         testing::Values(ReadoutCase{"Hertz", 120.3456, true, "120.3 Hz"},
                                         ReadoutCase{"KiloRoundsUp", 1234.56, true, "1.235 kHz"},
                                         ReadoutCase{"Milli", 0.0201, true, "20.1 mHz"},
                                         ReadoutCase{"ZeroHertz", 0.0, true, "0 Hz"},
                                         ReadoutCase{"NegativePlain", -12.3449, false, "-12.34"},
                                         ReadoutCase{"RoundsIntoNextDecade", 99.996, false, "100"},
                                         ReadoutCase{"Tiny", 3.14159e-9, false, "3.142e-9"},
                                         ReadoutCase{"NotFinite", NAN, false, "-"}),
                         test::RowName{});

TEST(RoundOut, WidensToTheStepMultiples) {
  double low = 0.0, high = 15.53;
  roundOutToTicks(low, high, 600, 40);  // 15 steps: raw 1.04, so steps of 2
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 16.0);
  low = -57.5;
  high = 23.8;
  // The span is 81.3 over 600 / 40 = 15 steps; both ends move outwards, -57.5 to -60 and 23.8 to
  // 30.
  roundOutToTicks(low, high, 600, 40);  // raw 5.42: steps of 10
  EXPECT_EQ(low, -60.0);
  EXPECT_EQ(high, 30.0);
  low = 0.0;
  high = 20.0;  // already on a step stays
  // Five steps over 20 give a raw step of 4, raised to 5, and 20 is already a multiple of that.
  roundOutToTicks(low, high, 200, 40);
  EXPECT_EQ(high, 20.0);
}

// The exponent is the last decimal place to show: -1 rounds to tenths.
struct Resolved {
  double value;
  int exponent;
  const char* text;
};

// The prefix changes later than on ticks, so neighbouring values keep one unit: 6000 stays in Hz
// while 12345 becomes 12.345 kHz, and 2.5e6 reads 2500 kHz. Zeros after the point are dropped even
// where the exponent asks for them, so 1000.0 to tenths reads 1000.
TEST(ResolvedLabel, HasTheDigitsOfItsStep) {
  const TickStyle hertz{true, "Hz"};
  const Resolved cases[] = {
      {1000.5, -1, "1000.5 Hz"}, {1000.4987, -1, "1000.5 Hz"},   {6000.0, 0, "6000 Hz"},
      {6001.2, 0, "6001 Hz"},    {12345.0, 0, "12.345 kHz"},     {0.8303, -4, "830.3 mHz"},
      {58.59375, -1, "58.6 Hz"}, {1000.0, -1, "1000 Hz"},        {2.5e6, 2, "2500 kHz"},
      {2.5e7, 3, "25 MHz"},      {1234567.0, 0, "1234.567 kHz"}, {0.0, -2, "0 Hz"},
      {-3.25, -2, "-3.25 Hz"},   {120.0, 1, "120 Hz"},           {5.0, -1, "5 Hz"},
  };
  for (const Resolved& c : cases) EXPECT_EQ(resolvedLabel(c.value, c.exponent, hertz), c.text) << c.value;
  EXPECT_EQ(resolvedLabel(1000.5, -1, TickStyle{}), "1000.5");
  EXPECT_EQ(resolvedLabel(NAN, 0, hertz), "-");
}

// An exact power of ten belongs to its own decade, so 1000 gives 3 while 999 gives 2; 50 / 512 is
// about 0.098 and gives -2.
TEST(ResolvedLabel, TheDecadeBelowAStep) {
  EXPECT_EQ(decadeBelow(0.1), -1);
  EXPECT_EQ(decadeBelow(1.0), 0);
  EXPECT_EQ(decadeBelow(50.0 / 512), -2);
  EXPECT_EQ(decadeBelow(25600.0 / 1048576), -2);
  EXPECT_EQ(decadeBelow(999.0), 2);
  EXPECT_EQ(decadeBelow(1000.0), 3);
}

}  // namespace
}  // namespace tavelo
