#pragma once

// The small real-looking files of the analysis reader's tests, from the source tree.

#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace tavelo::test {

inline std::string analysisFixturePath(const std::string& name) {
  return std::string(TAVELO_SOURCE_DIR) + "/tests/input/data/analysis/" + name;
}

inline std::string analysisFixture(const std::string& name) {
  FileContent content = readFile(analysisFixturePath(name));
  if (!content.exists) throw std::runtime_error("missing fixture " + name);
  return content.bytes;
}

}  // namespace tavelo::test
