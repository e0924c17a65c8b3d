#include "base/prefault.h"

#include <algorithm>
#include <cstring>

#include "base/parallel_for.h"

namespace tavelo {

void prefault(void* data, std::size_t bytes) {
  // A huge page, so that each piece faults in one where the system gives them.
  constexpr std::size_t kPiece = std::size_t{2} << 20;
  if (bytes < 2 * kPiece) return;
  char* const room = static_cast<char*>(data);
  parallelFor(static_cast<int>((bytes + kPiece - 1) / kPiece), [&](int i) {
    const std::size_t at = static_cast<std::size_t>(i) * kPiece;
    std::memset(room + at, 0, std::min(kPiece, bytes - at));
  });
}

}  // namespace tavelo
