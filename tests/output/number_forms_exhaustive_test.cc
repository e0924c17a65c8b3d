/*
 * Runs the scientific, field and general float formatters against their exact counterparts for all
 * 2^32 float bit patterns, infinities and NaNs included. Worker threads draw chunks of 2^20
 * patterns from a shared atomic counter and pass each one to firstMismatch. A second atomic keeps
 * the lowest differing pattern, and no worker stops early, so the pattern reported does not depend
 * on thread timing.
 */
#include "output/number_forms.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

// Compares the fast forms with the exact ones for every float bit pattern from `first`
// up to `last` (exclusive); returns the first pattern that differs, or `last`.
std::uint64_t firstMismatch(std::uint64_t first, std::uint64_t last) {
  // The counter needs 64 bits: the last chunk ends at 2^32, which a 32-bit counter would never
  // reach.
  for (std::uint64_t bits = first; bits < last; ++bits) {
    const double value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    char fast[kMaxNumberText];
    char exact[kMaxNumberText];
    const char* fastEnd = formatScientific(fast, value, 5);
    const char* exactEnd = formatScientificExact(exact, value, 5);
    if (fastEnd - fast != exactEnd - exact || std::memcmp(fast, exact, fastEnd - fast) != 0) {
      return bits;
    }
    // The float field against the exact form right-aligned in fourteen characters.
    const std::ptrdiff_t blanks = std::max<std::ptrdiff_t>(0, 14 - (exactEnd - exact));
    char field[kMaxNumberText];
    std::memset(field, ' ', static_cast<std::size_t>(blanks));
    std::memcpy(field + blanks, exact, static_cast<std::size_t>(exactEnd - exact));
    const char* floatEnd = formatFloatField(fast, static_cast<float>(value));
    if (floatEnd - fast != blanks + (exactEnd - exact) || std::memcmp(fast, field, floatEnd - fast) != 0) {
      return bits;
    }
    fastEnd = formatGeneral(fast, value);
    exactEnd = formatGeneralExact(exact, value);
    if (fastEnd - fast != exactEnd - exact || std::memcmp(fast, exact, fastEnd - fast) != 0) {
      return bits;
    }
  }
  return last;
}

TEST(NumberFormsExhaustive, FastMatchesExactForEveryFloat) {
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next{0};
  // kAll lies one above the highest pattern, so it stands for "none differs" and any real find is
  // lower.
  std::atomic<std::uint64_t> mismatch{kAll};
  std::vector<std::thread> workers;
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) {
    workers.emplace_back([&] {
      for (std::uint64_t first; (first = next.fetch_add(kChunk)) < kAll;) {
        const std::uint64_t found = firstMismatch(first, first + kChunk);
        if (found != first + kChunk) {
          std::uint64_t seen = mismatch.load();
          // A failed exchange reloads `seen`, so the loop ends once this pattern is stored or
          // another worker has stored one at least as low.
          while (found < seen && !mismatch.compare_exchange_weak(seen, found)) {
          }
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(mismatch.load(), kAll) << "first differing float bits: " << std::hex << mismatch.load();
}

}  // namespace
}  // namespace tavelo
