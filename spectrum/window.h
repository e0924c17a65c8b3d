#pragma once

// Tapering windows for spectral analysis, in their periodic form (the symmetric window of
// n + 1 points without its last point), with the numbers the reference scipy.signal's
// get_window(name, n, fftbins=True) gives: the same formulas evaluated in the same order.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

enum class WindowKind { kBoxcar, kHann, kHamming, kBlackman, kBlackmanHarris, kFlattop, kBartlett, kKaiser, kTukey };

struct WindowSpec {
  WindowKind kind = WindowKind::kBoxcar;
  double parameter = 0.0;  // kaiser's beta, tukey's alpha; unused by the others

  bool operator==(const WindowSpec&) const = default;
};

// A window named as on the command line: "hann", "kaiser:8.6", "tukey:0.25". Kaiser's
// beta is a number from 0 to 700 (I0 of more overflows), tukey's alpha one from 0 to 1;
// the others take no parameter.
struct WindowParse {
  std::optional<WindowSpec> spec;
  std::string error;  // when spec is empty: what is wrong, to follow the option's name
};
WindowParse parseWindow(std::string_view text);

// "hann", "kaiser", ...
const char* windowName(WindowKind kind);
bool windowHasParameter(WindowKind kind);
// The name, with ":parameter" in its shortest form for kaiser and tukey: parses back.
std::string windowText(const WindowSpec& spec);

// The window's n values; n of 0 gives none, n of 1 a single 1.
std::vector<double> makeWindow(const WindowSpec& spec, std::size_t n);

// The modified Bessel function of the first kind of order zero, from its power series
// (every term positive, so no cancellation): about 1e-16 relative.
double besselI0(double x);

}  // namespace tavelo
