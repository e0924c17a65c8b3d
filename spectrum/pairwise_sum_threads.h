#pragma once

// pairwiseSum over a long range on the worker threads, with the very same tree of
// additions: the tree is cut into its subtrees of at most kPairwiseLeaf terms, which are
// summed on the threads, and those sums are added as the tree adds them. The result is
// pairwiseSum's bit for bit, whatever the number of threads.

#include <cstddef>
#include <utility>
#include <vector>

#include "base/parallel_for.h"
#include "spectrum/pairwise_sum.h"

namespace tavelo {

inline constexpr std::size_t kPairwiseLeaf = std::size_t{1} << 16;

namespace pairwise_detail {

// The tree's split of [begin, end), as pairwiseSum makes it.
inline std::size_t middleOf(std::size_t begin, std::size_t end) { return begin + (end - begin) / 2 / 8 * 8; }

inline void collectLeaves(std::size_t begin, std::size_t end, std::vector<std::pair<std::size_t, std::size_t>>& out) {
  if (end - begin <= kPairwiseLeaf) {
    out.emplace_back(begin, end);
    return;
  }
  const std::size_t middle = middleOf(begin, end);
  collectLeaves(begin, middle, out);
  collectLeaves(middle, end, out);
}

inline double joinLeaves(std::size_t begin, std::size_t end, const std::vector<double>& sums, std::size_t& next) {
  if (end - begin <= kPairwiseLeaf) return sums[next++];
  const std::size_t middle = middleOf(begin, end);
  const double low = joinLeaves(begin, middle, sums, next);
  return low + joinLeaves(middle, end, sums, next);
}

}  // namespace pairwise_detail

// Throws std::bad_alloc (the table of subtree sums) only for a range longer than
// kPairwiseLeaf run on more than one thread.
template <class Term>
double pairwiseSumOnThreads(std::size_t begin, std::size_t end, const Term& term) {
  if (end - begin <= kPairwiseLeaf || threadsHere() == 1) return pairwiseSum(begin, end, term);
  std::vector<std::pair<std::size_t, std::size_t>> leaves;
  pairwise_detail::collectLeaves(begin, end, leaves);
  std::vector<double> sums(leaves.size());
  parallelFor(static_cast<int>(leaves.size()), [&](int i) {
    const auto [first, last] = leaves[static_cast<std::size_t>(i)];
    sums[static_cast<std::size_t>(i)] = pairwiseSum(first, last, term);
  });
  std::size_t next = 0;
  return pairwise_detail::joinLeaves(begin, end, sums, next);
}

inline double pairwiseSumOnThreads(const double* values, std::size_t count) {
  return pairwiseSumOnThreads(0, count, [values](std::size_t i) { return values[i]; });
}

}  // namespace tavelo
