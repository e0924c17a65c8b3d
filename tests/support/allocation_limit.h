#pragma once

// A ceiling on the size of every block the program may allocate, for tests of what
// happens when memory runs out. The test executable that includes this header must also
// build tests/support/allocation_limit.cc, which replaces the global operator new; only
// such executables have the limit.

#include <cstddef>

namespace tavelo::test {

// Blocks larger than `bytes` cannot be had while it lives (std::bad_alloc).
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace tavelo::test
