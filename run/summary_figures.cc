/*
 * Keeps a running sum of squares over blocks of samples, from which the root mean square can be
 * taken between any two blocks.
 */
#include "run/summary_figures.h"

#include <cmath>
#include <limits>

#include "spectrum/pairwise_sum.h"

namespace tavelo {

void SampleTally::add(const double* values, std::size_t count) {
  if (count == 0) return;
  const double block = pairwiseSum(0, count, [values](std::size_t i) { return values[i] * values[i]; });
  // Neumaier's compensated addition of the block's sum.
  const double total = sum_ + block;
  // With a sum of 1e16 and a block of 1, the total rounds to 1e16 and the carry gains 1.
  carry_ += std::fabs(sum_) >= std::fabs(block) ? (sum_ - total) + block : (block - total) + sum_;
  sum_ = total;
  count_ += count;
}

double SampleTally::rms() const {
  if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
  return std::sqrt((sum_ + carry_) / static_cast<double>(count_));
}

}  // namespace tavelo
