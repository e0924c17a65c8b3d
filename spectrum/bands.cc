/*
 * Turns a fraction and an integer index into a band's edges and label, and sums a density over
 * such bands. Frequencies are computed from the index each time, so no rounding error builds up
 * from band to band. bandPowers chains the steps: bandsBetween picks the indices that fit by
 * testing the edges bandAt computes, then integrateDensity fills in each power. The functions
 * share no state.
 */
#include "spectrum/bands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavelo {
namespace {

constexpr std::array<int, 5> kFractions = {1, 3, 6, 12, 24};

// The preferred mid-band series of a decade, times 100: 1, 1.25, 1.6 ... 8.
constexpr std::array<int, 10> kPreferred = {100, 125, 160, 200, 250, 315, 400, 500, 630, 800};

// 10^e for 0 <= e <= 22, exact.
double exactPowerOfTen(int e) {
  double p = 1.0;
  for (int i = 0; i < e; ++i) p *= 10.0;
  return p;
}

// m * 10^e, correctly rounded for |e| <= 22.
double scaled(double m, int e) { return e >= 0 ? m * exactPowerOfTen(e) : m / exactPowerOfTen(-e); }

// Shifts the wanted digits in front of the decimal point, rounds, and shifts back. For 1258.9 and
// 3 digits, e = 3 - 1 - 3 = -1, giving 125.89, then 126, then 1260.
double roundedToDigits(double value, int digits) {
  if (!(value > 0.0) || !std::isfinite(value)) return value;
  const int e = digits - 1 - static_cast<int>(std::floor(std::log10(value)));
  // Beyond 22 the power of ten is no longer exact in a double, so the value stays unrounded.
  if (e > 22 || e < -22) return value;
  return scaled(std::round(scaled(value, e)), -e);
}

// Rounds toward minus infinity, where plain division truncates toward zero; bands below 1 kHz have
// negative indices and need this to keep the series entry within 0 to 9.
int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// The band's exponent of ten times 20N: fm = 1000 * 10^(twentieths / (20N)).
int midTwentieths(int fraction, int index) { return fraction % 2 != 0 ? 6 * index : 3 * (2 * index + 1); }

}  // namespace

std::optional<int> parseBandFraction(std::string_view text) {
  if (text == "octave") return 1;
  if (text == "third-octave") return 3;
  if (!text.starts_with("1/")) return std::nullopt;
  int n = 0;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + 2, last, n);
  // The whole text must be consumed, so "1/6" passes and "1/6-octave" does not.
  if (ec != std::errc() || ptr != last || text.size() < 3 || text[2] == '+' || text[2] == '-') return std::nullopt;
  if (std::find(kFractions.begin(), kFractions.end(), n) == kFractions.end()) return std::nullopt;
  return n;
}

std::string bandFractionName(int fraction) {
  if (fraction == 1) return "octave";
  if (fraction == 3) return "third-octave";
  return "1/" + std::to_string(fraction) + "-octave";
}

double bandMidFrequency(int fraction, int index) {
  return 1000.0 * std::pow(10.0, static_cast<double>(midTwentieths(fraction, index)) / (20.0 * fraction));
}

double nominalMidFrequency(int fraction, int index) {
  if (fraction == 1 || fraction == 3) {
    // The third-octave band j lies at 1000 * 10^(j/10): the preferred series' entry
    // j mod 10 in the decade of j / 10. Octave k is third-octave 3k.
    const int j = fraction == 1 ? 3 * index : index;
    const int decade = floorDiv(j, 10);
    const int entry = j - 10 * decade;
    // The series is stored times 100, hence decade + 1. Third-octave j = -15 gives decade -2 and
    // entry 5, so 315 / 10 = 31.5 Hz.
    return scaled(kPreferred[static_cast<std::size_t>(entry)], decade + 1);
  }
  return roundedToDigits(bandMidFrequency(fraction, index), fraction <= 6 ? 3 : 4);
}

Band bandAt(int fraction, int index) {
  Band band;
  band.index = index;
  band.mid = bandMidFrequency(fraction, index);
  const double half = std::pow(10.0, 3.0 / (20.0 * fraction));
  band.lower = band.mid / half;
  band.upper = band.mid * half;
  band.nominal = nominalMidFrequency(fraction, index);
  return band;
}

std::vector<Band> bandsBetween(int fraction, double resolution, double nyquist) {
  std::vector<Band> bands;
  // The negated comparisons also turn away NaN.
  if (!(resolution > 0.0) || !(nyquist > resolution) || !std::isfinite(nyquist)) return bands;
  // The first index from the logarithm, then corrected by the edges as computed.
  const double perBand = 3.0 / (10.0 * fraction);  // decades per band
  const double start = std::log10(resolution / 1000.0) / perBand;
  // Starts low on purpose, since log10 and pow round; the loops below settle the index on the
  // edges themselves. Third-octaves above 1 Hz begin at k = -29, whose lower edge is about 1.12
  // Hz.
  int k = static_cast<int>(std::floor(start)) - 2;
  while (bandAt(fraction, k).lower <= resolution) ++k;
  while (bandAt(fraction, k - 1).lower > resolution) --k;
  for (;; ++k) {
    const Band band = bandAt(fraction, k);
    if (!(band.upper < nyquist)) break;
    bands.push_back(band);
  }
  return bands;
}

double integrateDensity(std::span<const double> density, double resolution, double low, double high) {
  if (density.empty() || !(high > low) || !(resolution > 0.0)) return 0.0;
  const double last = static_cast<double>(density.size() - 1);
  // Bin k spans (k - 0.5) to (k + 0.5) times the resolution. With resolution 2, low 4 and high 9,
  // bins 2, 3 and 4 contribute widths 1, 2 and 2, and bin 5 nothing.
  const double first = std::max(std::floor(low / resolution + 0.5), 0.0);
  const double end = std::min(std::floor(high / resolution + 0.5), last);
  double sum = 0.0;
  for (double k = first; k <= end; k += 1.0) {
    const double from = std::max(low, (k - 0.5) * resolution);
    const double to = std::min(high, (k + 0.5) * resolution);
    if (to > from) sum += density[static_cast<std::size_t>(k)] * (to - from);
  }
  return sum;
}

std::vector<Band> bandPowers(int fraction, std::span<const double> density, double resolution,
                             double samplingFrequency) {
  std::vector<Band> bands = bandsBetween(fraction, resolution, samplingFrequency / 2.0);
  for (Band& band : bands) band.power = integrateDensity(density, resolution, band.lower, band.upper);
  return bands;
}

}  // namespace tavelo
