#pragma once

// The figures of one input's row of the campaign summary, gathered by the run from what it
// computes anyway: the samples as they are read (every block of a streamed input too),
// then the estimate's peaks and the band table's total.

#include <cstddef>

#include "output/summary_writer.h"

namespace tavelo {

// The count and the root mean square of samples given block by block: each block's sum
// of squares pairwise, the blocks' sums added with compensation, so that the error stays
// a few roundings however long the record.
class SampleTally {
 public:
  void add(const double* values, std::size_t count);
  std::size_t count() const { return count_; }
  double rms() const;  // NaN without samples

 private:
  std::size_t count_ = 0;
  double sum_ = 0.0;
  double carry_ = 0.0;  // the low part the running sum lost
};

struct SummaryFigures {
  std::size_t peaks = 0;  // the peaks the row lists
  SampleTally samples;
  SummaryRow row;  // complete once the run succeeded (input and status are the caller's)
};

}  // namespace tavelo
