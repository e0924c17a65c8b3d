#pragma once

// Fresh memory brought in on every thread at once. The system clears each page at its
// first touch; a vector that is resized clears and touches its new room on the calling
// thread alone, page after page. Touched here first, the pages come on all threads
// together and the resize then writes its zeros over pages already there.

#include <cstddef>
#include <type_traits>
#include <vector>

namespace tavelo {

// Writes zeros to the `bytes` bytes from `data` on, in pieces spread over the worker
// pool. Less than two pieces is left alone: the caller's own first writes cost as much.
void prefault(void* data, std::size_t bytes);

// Resizes `v` to `count` elements, the new ones zero, their room brought in by prefault
// first. Only for element types whose zero is all zero bytes (floats, doubles and their
// complex numbers). Throws std::bad_alloc as resize does.
template <typename T>
void resizeZeroed(std::vector<T>& v, std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count > v.size()) {
    v.reserve(count);
    prefault(v.data() + v.size(), (count - v.size()) * sizeof(T));
  }
  v.resize(count);
}

}  // namespace tavelo
