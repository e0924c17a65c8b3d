#pragma once

// The sampling frequency given by a time column: one over its mean step, in hertz, when
// the samples are evenly spaced.

#include <cstddef>
#include <limits>
#include <span>
#include <string>

#include "input/table_reader.h"

namespace tavelo {

// The relative difference between a step and the mean step that still counts as even.
inline constexpr double kSpacingTolerance = 0.001;

struct ColumnFrequency {
  double frequency = 0.0;  // in hertz; 0 on failure
  std::string error;       // why the column gives none; empty on success
};

// The times are table.times, the values of column table.timeColumn (named in messages by
// its number and name), one per data line. Their unit is the column's on the U line, or
// else the one in brackets or parentheses after its name ("time [ms]", "Time (s)"): s,
// ms, us (or µs), ns, min or h; seconds without one; any other unit is an error naming
// it.
// The mean step is (last - first) / (count - 1); it must be above 0, and every step must
// lie within kSpacingTolerance of it, or within one unit of the last printed digit
// (table.timeDecimals): each time may be off by half that unit when the times are
// rounded to their printed decimals (44.1 kHz printed with 6 decimals). Otherwise the
// spacing varies and no frequency is given.
ColumnFrequency frequencyFromColumn(const Table& table);

// The same check kept running over a time column read block after block: it holds the
// count, the first and last time and the extremes of the steps, never the column. The
// verdict and its message are frequencyFromColumn's for the whole column.
class ColumnSpacing {
 public:
  // The next times of the column, after those added before.
  void add(std::span<const double> times);
  // frequencyFromColumn of `table` had its times been every time added (table.times
  // itself is not looked at; its column, names, units and timeDecimals are).
  ColumnFrequency result(const Table& table) const;

 private:
  std::size_t count_ = 0;
  double first_ = 0.0;
  double last_ = 0.0;
  // The extremes of the steps so far; NaN before the second time.
  double smallest_ = std::numeric_limits<double>::quiet_NaN();
  double largest_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace tavelo
