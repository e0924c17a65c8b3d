#pragma once

// Fresh memory brought in on every thread at once. The system clears each page at its
// first touch; a vector that is resized clears and touches its new room on the calling
// thread alone, page after page. Touched here first, the pages come on all threads
// together and the resize then writes its zeros over pages already there.

#include <cstddef>

namespace tavelo {

// Writes zeros to the `bytes` bytes from `data` on, in pieces spread over the worker
// pool. Less than two pieces is left alone: the caller's own first writes cost as much.
void prefault(void* data, std::size_t bytes);

}  // namespace tavelo
