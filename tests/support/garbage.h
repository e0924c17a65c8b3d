#pragma once

// Binary garbage for hostile-input tests: bytes from a fixed linear congruential
// sequence, so every run sees the same file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavelo::test {

inline std::string garbage(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return bytes;
}

}  // namespace tavelo::test
