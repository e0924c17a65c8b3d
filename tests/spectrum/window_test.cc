/*
 * Checks window generation, the text form of window specifications and the Bessel function I0.
 * Each specification text is combined with each length, parsed, turned into samples and compared
 * with what SciPy gives for the same text and length; these cases are skipped where SciPy is not
 * available. The parsing and Bessel tests need no SciPy at run time, as their expected values
 * stand in the tables.
 */
#include "spectrum/window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// The parameters include the ends where a shape degenerates: kaiser:0 and tukey:0 are rectangular,
// and tukey:1 is a Hann window. Each text must be understood by both parseWindow and scipyWindow.
const char* const kSpecs[] = {"boxcar",    "hann",     "hamming",    "blackman",   "blackmanharris",
                              "flattop",   "bartlett", "kaiser:0",   "kaiser:8.6", "kaiser:14",
                              "kaiser:50", "tukey:0",  "tukey:0.25", "tukey:0.5",  "tukey:1"};
// Covers odd and even lengths and the tiny ones, where a window has no interior or, at 1, a
// formula dividing by length - 1 would divide by zero.
const std::size_t kWindowLengths[] = {1, 2, 3, 4, 7, 16, 1009, 4096};

// Holds strings of its own, since the names are assembled at run time and have to outlive the
// function that builds them.
struct WindowCase {
  std::string name;
  std::string spec;
  std::size_t length;
};

// Builds the full product of 15 specifications and 8 lengths, 120 cases. It runs while the tests
// are being registered, before any of them starts.
std::vector<WindowCase> windowCases() {
  std::vector<WindowCase> cases;
  for (const char* spec : kSpecs) {
    for (std::size_t length : kWindowLengths) {
      std::string name = std::string(spec) + "_" + std::to_string(length);
      // GoogleTest accepts only letters, digits and underscores in these names, so kaiser:8.6 at
      // length 16 becomes kaiser_8_6_16. The names must also stay distinct after the replacement.
      std::replace_if(
          name.begin(), name.end(), [](char c) { return c == ':' || c == '.'; }, '_');
      cases.push_back({name, spec, length});
    }
  }
  return cases;
}

// GoogleTest finds this overload through the namespace of WindowCase and prints the short name
// where it would otherwise dump the object's bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowAgainstScipy : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowAgainstScipy, SameValues) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const WindowCase& c = GetParam();
  const WindowParse parsed = parseWindow(c.spec);
  // Fatal, because the specification is dereferenced just below; the same holds for the check on
  // `theirs`.
  ASSERT_TRUE(parsed.spec) << parsed.error;
  const std::vector<double> ours = makeWindow(*parsed.spec, c.length);
  const std::optional<std::vector<double>> theirs = test::scipyWindow(c.spec, c.length);
  ASSERT_TRUE(theirs);
  // Equal sizes are required before the loop indexes both vectors with one counter.
  ASSERT_EQ(ours.size(), theirs->size());
  // The reference's I0 is a Chebyshev fit, ours a power series: each good to a few units
  // in the last place, so the kaiser windows differ by up to about 3e-15.
  const double tolerance = parsed.spec->kind == WindowKind::kKaiser ? 4e-15 : 1e-15;
  // The tolerance is absolute, which suits windows whose peak is about 1; close to zero it allows
  // a large relative error.
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], (*theirs)[i], tolerance) << i;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowAgainstScipy, testing::ValuesIn(windowCases()),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// For a rejected text only `valid` matters: kind and parameter are never compared, and those rows
// carry kBoxcar and 0.0 as fillers.
struct ParseCase {
  const char* name;
  const char* text;
  bool valid;
  WindowKind kind;
  double parameter;
};

class WindowParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(WindowParsing, AcceptsOrExplains) {
  const ParseCase& c = GetParam();
  const WindowParse parsed = parseWindow(c.text);
  // Ends the test on a mismatch, so the branch for valid texts can dereference the specification.
  ASSERT_EQ(parsed.spec.has_value(), c.valid) << parsed.error;
  if (c.valid) {
    EXPECT_EQ(parsed.spec->kind, c.kind);
    EXPECT_EQ(parsed.spec->parameter, c.parameter);
    // The round trip must give back the very same text, so a valid row has to be written the way
    // windowText prints it: kaiser:8.6 fits, while kaiser:8.60 would parse to the same number and
    // still fail here.
    EXPECT_EQ(windowText(*parsed.spec), c.text);
    EXPECT_TRUE(parsed.error.empty());
  } else {
    EXPECT_FALSE(parsed.error.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowParsing,
                         testing::Values(ParseCase{"Hann", "hann", true, WindowKind::kHann, 0.0},
                                         ParseCase{"Flattop", "flattop", true, WindowKind::kFlattop, 0.0},
                                         ParseCase{"Kaiser", "kaiser:8.6", true, WindowKind::kKaiser, 8.6},
                                         ParseCase{"KaiserZero", "kaiser:0", true, WindowKind::kKaiser, 0.0},
                                         ParseCase{"Tukey", "tukey:0.25", true, WindowKind::kTukey, 0.25},
                                         ParseCase{"TukeyOne", "tukey:1", true, WindowKind::kTukey, 1.0},
                                         ParseCase{"Unknown", "foo", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"Empty", "", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"CapitalLetter", "Hann", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"KaiserWithoutBeta", "kaiser", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"KaiserEmptyBeta", "kaiser:", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"KaiserWord", "kaiser:abc", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"KaiserTrailing", "kaiser:8.6x", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"KaiserNegative", "kaiser:-1", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"KaiserHuge", "kaiser:701", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"TukeyAboveOne", "tukey:1.5", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"TukeyNan", "tukey:nan", false, WindowKind::kBoxcar, 0.0},
                                         ParseCase{"HannWithParameter", "hann:3", false, WindowKind::kBoxcar, 0.0}),
                         test::RowName());

struct BesselCase {
  const char* name;
  double x;
  double value;  // scipy.special.i0
};

class BesselI0 : public testing::TestWithParam<BesselCase> {};

TEST_P(BesselI0, MatchesTheReference) {
  const BesselCase& c = GetParam();
  // The bound is relative, 8e-16 of the value, because I0 grows roughly exponentially: at x = 5 it
  // allows about 2.2e-14, while at x = 300 the value itself is near 4.5e128.
  EXPECT_NEAR(besselI0(c.x), c.value, 2e-16 * 4 * c.value);
  // I0 is an even function, and the two signs must agree exactly, not just within the tolerance.
  EXPECT_EQ(besselI0(-c.x), besselI0(c.x));
}

INSTANTIATE_TEST_SUITE_P(Values, BesselI0,
                         testing::Values(BesselCase{"Zero", 0.0, 1.0}, BesselCase{"Half", 0.5, 1.0634833707413234},
                                         BesselCase{"One", 1.0, 1.2660658777520082},
                                         BesselCase{"Five", 5.0, 27.239871823604442},
                                         BesselCase{"EightSix", 8.6, 750.4611595631659},
                                         BesselCase{"Twenty", 20.0, 43558282.559553534},
                                         BesselCase{"Fifty", 50.0, 2.9325537838493355e+20},
                                         BesselCase{"ThreeHundred", 300.0, 4.475847367935052e+128}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
