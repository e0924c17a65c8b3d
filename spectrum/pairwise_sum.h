#pragma once

// Pairwise summation of term(i) for i in [begin, end): blocks of up to 128 terms in eight
// interleaved partial sums, the blocks added as a balanced tree. The error grows with the
// logarithm of the length instead of the length, the partial sums vectorise, and there is
// no branch per term: the sum for the long per-sample passes.

#include <cstddef>

namespace tavelo {

template <class Term>
double pairwiseSum(std::size_t begin, std::size_t end, const Term& term) {
  const std::size_t count = end - begin;
  if (count <= 128) {
    double partial[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8) {
      for (std::size_t j = 0; j < 8; ++j) partial[j] += term(i + j);
    }
    double total = ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
                   ((partial[4] + partial[5]) + (partial[6] + partial[7]));
    for (; i < end; ++i) total += term(i);
    return total;
  }
  const std::size_t middle = begin + count / 2 / 8 * 8;
  return pairwiseSum(begin, middle, term) + pairwiseSum(middle, end, term);
}

inline double pairwiseSum(const double* values, std::size_t count) {
  return pairwiseSum(0, count, [values](std::size_t i) { return values[i]; });
}

}  // namespace tavelo
