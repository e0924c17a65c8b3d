#pragma once

// A running sum with Neumaier's compensation: the rounding error of each addition is
// kept and added back at the end, so a long sum is good to about one rounding whatever
// its length and order. The build never contracts or reassociates, which this needs.

#include <cmath>
#include <cstddef>

namespace tavelo {

class AccurateSum {
 public:
  void add(double value) {
    const double next = sum_ + value;
    if (std::fabs(sum_) >= std::fabs(value)) {
      compensation_ += (sum_ - next) + value;
    } else {
      compensation_ += (value - next) + sum_;
    }
    sum_ = next;
  }
  double value() const { return sum_ + compensation_; }

 private:
  double sum_ = 0.0;
  double compensation_ = 0.0;
};

inline double accurateSum(const double* values, std::size_t count) {
  AccurateSum sum;
  for (std::size_t i = 0; i < count; ++i) sum.add(values[i]);
  return sum.value();
}

}  // namespace tavelo
