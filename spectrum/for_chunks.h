#pragma once

// body(begin, end) over [0, count) in chunks spread over the worker threads, for the
// element-wise passes over long arrays: one core does not fill the memory bandwidth.
// Short arrays run on the calling thread in one piece.

#include <algorithm>
#include <cstddef>

#include "base/parallel_for.h"

namespace tavelo {

inline constexpr std::size_t kChunkLength = std::size_t{1} << 15;

template <class Body>
void forChunks(std::size_t count, const Body& body) {
  if (count <= kChunkLength) {
    body(std::size_t{0}, count);
    return;
  }
  const int chunks = static_cast<int>((count + kChunkLength - 1) / kChunkLength);
  parallelFor(chunks, [&](int chunk) {
    const std::size_t begin = static_cast<std::size_t>(chunk) * kChunkLength;
    body(begin, std::min(count, begin + kChunkLength));
  });
}

}  // namespace tavelo
