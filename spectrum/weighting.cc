/*
 * Turns a frequency into the power factor of a chosen curve, working on squared quantities
 * throughout so that no square root is needed. Each raw curve is divided by its own 1 kHz value,
 * held in a constant. The decibel value and the in-place scaling of an array both go through that
 * one factor.
 */
#include "spectrum/weighting.h"

#include <algorithm>
#include <cmath>

namespace tavelo {
namespace {

constexpr double kF1 = 20.598997;
constexpr double kF2 = 107.65265;
constexpr double kF3 = 737.86223;
constexpr double kF4 = 12194.217;

// |C(f)|^2 and |A(f)|^2 before the normalisation, from f^2.
double cSquared(double f2) {
  const double r = kF4 * kF4 * f2 / ((f2 + kF1 * kF1) * (f2 + kF4 * kF4));
  return r * r;
}

double aSquared(double f2) {
  // Squaring A removes its two roots, so the kF2 and kF3 poles divide once, after outer is
  // squared.
  const double outer = kF4 * kF4 * f2 * f2 / ((f2 + kF1 * kF1) * (f2 + kF4 * kF4));
  return outer * outer / ((f2 + kF2 * kF2) * (f2 + kF3 * kF3));
}

// The values at 1 kHz, computed once.
const double kC1000 = cSquared(1e6);
// The argument is f^2, so 1 kHz enters as 1000 * 1000 = 1e6.
const double kA1000 = aSquared(1e6);

bool isLetter(std::string_view text, char upper) {
  return text.size() == 1 && (text[0] == upper || text[0] == upper - 'A' + 'a');
}

}  // namespace

std::optional<Weighting> parseWeighting(std::string_view text) {
  if (isLetter(text, 'A')) return Weighting::kA;
  if (isLetter(text, 'C')) return Weighting::kC;
  if (isLetter(text, 'Z')) return Weighting::kZ;
  return std::nullopt;
}

const char* weightingName(Weighting weighting) {
  switch (weighting) {
    case Weighting::kA: return "A";
    case Weighting::kC: return "C";
    case Weighting::kZ: break;
  }
  return "Z";
}

double weightingPowerFactor(Weighting weighting, double frequency) {
  const double f2 = frequency * frequency;
  switch (weighting) {
    case Weighting::kA: return aSquared(f2) / kA1000;
    case Weighting::kC: return cSquared(f2) / kC1000;
    case Weighting::kZ: break;
  }
  // Z and any value outside the enum leave the power unchanged.
  return 1.0;
}

double weightingDecibels(Weighting weighting, double frequency) {
  return 10.0 * std::log10(weightingPowerFactor(weighting, frequency));
}

void applyWeighting(Weighting weighting, std::span<const double> frequencies, std::span<double> values) {
  if (weighting == Weighting::kZ) return;
  // With unequal lengths, values beyond the last frequency stay unweighted.
  const std::size_t count = std::min(frequencies.size(), values.size());
  for (std::size_t i = 0; i < count; ++i) values[i] *= weightingPowerFactor(weighting, frequencies[i]);
}

}  // namespace tavelo
