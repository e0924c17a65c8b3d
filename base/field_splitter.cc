#include "base/field_splitter.h"

#include <algorithm>

namespace tavelo {

int splitFields(std::string_view separators, std::string_view text, int start, int end, std::span<const char*> fields,
                int maxFields, std::span<char> scratch) {
  if (start < 0 || scratch.empty()) return 0;
  const int tableSize = static_cast<int>(std::min<std::size_t>(fields.size(), 1u << 30));
  const int limit = std::min(maxFields, tableSize);
  // The scan may not run past the text, and a copy plus its NUL must fit the scratch:
  // with w never ahead of p, stopping p at scratch.size() - 1 keeps every write inside.
  const long long textEnd = static_cast<long long>(text.size());
  const long long scratchEnd = static_cast<long long>(scratch.size()) - 1;
  const long long stop = std::min<long long>({static_cast<long long>(end), textEnd, scratchEnd});

  long long p = start;
  long long w = start;
  int n = 0;
  bool inField = false;
  while (p < stop) {
    const char c = text[static_cast<std::size_t>(p)];
    if (c == '\n' || c == '\0' || n >= limit) break;
    const bool fieldChar = separators.find(c) == std::string_view::npos;
    if (fieldChar) {
      if (!inField) fields[static_cast<std::size_t>(n)] = &scratch[static_cast<std::size_t>(w)];
      scratch[static_cast<std::size_t>(w++)] = c;
    } else if (inField) {
      scratch[static_cast<std::size_t>(w++)] = '\0';
      ++n;
    }
    inField = fieldChar;
    ++p;
  }
  if (inField) {
    scratch[static_cast<std::size_t>(w)] = '\0';
    ++n;
  }
  return n;
}

}  // namespace tavelo
