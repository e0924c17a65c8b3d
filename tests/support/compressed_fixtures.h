#pragma once

// Text compressed in the test itself through the same libraries, for fixtures of gzip,
// xz and zstd data.

#include <string>
#include <string_view>
#include <vector>

namespace tavelo::test {

enum class Packing { gzip, xz, zstd };

struct PackingCase {
  Packing packing;
  const char* name;  // as the messages name the format
};

// The formats this build reads (and the tests can make).
std::vector<PackingCase> builtInPackings();

// `text` as one complete stream of the format, with its check (zstd's too).
std::string compressedText(Packing packing, std::string_view text);

}  // namespace tavelo::test
