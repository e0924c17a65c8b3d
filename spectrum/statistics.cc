#include "spectrum/statistics.h"

#include <cmath>

namespace tavelo {

// Two passes in double precision: the mean first, then the squared deviations from it.
// The one-pass sum-of-squares formula cancels catastrophically on nearly equal samples
// and can turn the variance negative; this cannot.
Statistics computeStatistics(const Complex* samples, int count) {
  double total = 0.0;
  for (int i = 0; i < count; ++i) total += double(samples[i].real());
  const double mean = total / double(count);

  double squares = 0.0;
  for (int i = 0; i < count; ++i) {
    const double deviation = double(samples[i].real()) - mean;
    squares += deviation * deviation;
  }

  Statistics result;
  result.average = static_cast<float>(mean);
  // With one sample this is 0/0: the sample variance is undefined and shown as NaN.
  result.variance = static_cast<float>(squares / double(count - 1));
  // The root of the stored single-precision variance, as the window shows both.
  result.stdDev = static_cast<float>(std::sqrt(double(result.variance)));
  return result;
}

}  // namespace tavelo
