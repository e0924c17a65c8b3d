#pragma once

// Fractional-octave bands of base 10, and the power of a one-sided density in each.
//
// A 1/N-octave band set (N = 1, 3, 6, 12 or 24) has the octave ratio G = 10^(3/10) and
// the exact mid-band frequencies
//   fm(k) = 1000 * 10^(3k / (10N)) Hz          for odd N (a band at 1 kHz, k = 0),
//   fm(k) = 1000 * 10^(3(2k + 1) / (20N)) Hz   for even N (1 kHz an edge, between k = -1 and 0),
// and the band edges fm * 10^(-3/(20N)) and fm * 10^(+3/(20N)). Octave and third-octave
// bands carry the nominal mid-band frequencies of the preferred series (..., 31.5, 63,
// 125 ... Hz and 25, 31.5, 40, 50, 63, 80, 100 ... Hz, decade after decade); the others
// the exact one rounded, to three significant digits for 1/6, four for 1/12 and 1/24.
//
// A density is integrated over a band with each bin a rectangle of the resolution df's
// width centred on its frequency k df, a bin that an edge cuts counted by the part inside.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

// "octave" (1), "third-octave" (3) or "1/N" for N = 1, 3, 6, 12, 24.
std::optional<int> parseBandFraction(std::string_view text);
// "octave", "third-octave", "1/6-octave", "1/12-octave" or "1/24-octave".
std::string bandFractionName(int fraction);

struct Band {
  int index = 0;         // k above
  double lower = 0.0;    // Hz
  double mid = 0.0;      // the exact mid-band frequency, Hz
  double nominal = 0.0;  // the label, Hz
  double upper = 0.0;    // Hz
  double power = 0.0;    // the integral of the density over the band, unit^2
};

double bandMidFrequency(int fraction, int index);
double nominalMidFrequency(int fraction, int index);
// The band of that index with its edges and nominal label (no power).
Band bandAt(int fraction, int index);

// Every band whose lower edge is above `resolution` and whose upper edge is below
// `nyquist`, lowest first; none when no band fits (or a bound is not a positive number).
std::vector<Band> bandsBetween(int fraction, double resolution, double nyquist);

// The integral of density[0..) (bin k at k * resolution) from `low` to `high` hertz;
// the parts beyond the bins count nothing.
double integrateDensity(std::span<const double> density, double resolution, double low, double high);

// The bands of `fraction` between the resolution and half the sampling frequency, each
// with its power from `density`; empty when none fits.
std::vector<Band> bandPowers(int fraction, std::span<const double> density, double resolution,
                             double samplingFrequency);

}  // namespace tavelo
