#pragma once

// The frequency weightings of sound level meters, from their analytic definitions: A and
// C as the poles at f1 = 20.598997 Hz, f2 = 107.65265 Hz, f3 = 737.86223 Hz and
// f4 = 12194.217 Hz give them,
//   C(f) = f4^2 f^2 / ((f^2 + f1^2)(f^2 + f4^2))
//   A(f) = f4^2 f^4 / ((f^2 + f1^2) sqrt(f^2 + f2^2) sqrt(f^2 + f3^2) (f^2 + f4^2))
// each divided by its own value at 1 kHz, so that both are exactly 0 dB there (the
// published constants -2.000 dB and -0.062 dB are these values rounded). Z is no weighting.
// A weighting acts on a power density as its power factor |W(f)|^2.

#include <optional>
#include <span>
#include <string_view>

namespace tavelo {

enum class Weighting { kZ, kA, kC };

std::optional<Weighting> parseWeighting(std::string_view text);  // "A", "C" or "Z" (either case)
const char* weightingName(Weighting weighting);                  // "A", "C" or "Z"

// |W(f)|^2 at f hertz (f >= 0): 1 at 1 kHz, 0 at 0 Hz for A and C, 1 everywhere for Z.
double weightingPowerFactor(Weighting weighting, double frequency);

// The weighting in decibels, 10 log10 |W(f)|^2 (-inf at 0 Hz for A and C).
double weightingDecibels(Weighting weighting, double frequency);

// Multiplies every density value by the power factor at its frequency.
void applyWeighting(Weighting weighting, std::span<const double> frequencies, std::span<double> values);

}  // namespace tavelo
