#pragma once

#include "spectrum/complex.h"

namespace tavelo {

struct Statistics {
  float average = 0.0f;
  float variance = 0.0f;
  float stdDev = 0.0f;
};

// Average, sample variance (divisor count - 1) and standard deviation of the real parts
// of samples[0..count), count >= 1. Two passes in double precision, so the variance is
// never negative; a single sample gives NaN for both variance and standard deviation.
Statistics computeStatistics(const Complex* samples, int count);

}  // namespace tavelo
