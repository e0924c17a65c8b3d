#pragma once

// The sampling frequency given by a time column: one over its mean step, when the
// samples are evenly spaced.

#include <span>
#include <string>

namespace tavelo {

// The relative difference between a step and the mean step that still counts as even.
inline constexpr double kSpacingTolerance = 0.001;

struct ColumnFrequency {
  double frequency = 0.0;  // in hertz when the times are in seconds; 0 on failure
  std::string error;       // why the column gives none; empty on success
};

// `times` are the values of column `column` (named in the message), one per data line.
// The mean step is (last - first) / (count - 1); it must be above 0, and every step must
// lie within kSpacingTolerance of it, or the spacing varies and no frequency is given.
ColumnFrequency frequencyFromColumn(std::span<const double> times, int column);

}  // namespace tavelo
