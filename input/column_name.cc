#include "input/column_name.h"

namespace tavelo {

ColumnLookup resolveColumn(const std::vector<std::string>& names, std::string_view name) {
  ColumnLookup lookup;
  std::vector<int> found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) found.push_back(static_cast<int>(i) + 1);
  }
  std::string quoted(1, '"');
  quoted.append(name).push_back('"');
  if (found.size() == 1) {
    lookup.column = found.front();
  } else if (found.size() > 1) {
    lookup.error.append("more than one column is named ").append(quoted).append(": columns");
    for (std::size_t i = 0; i < found.size(); ++i) {
      lookup.error.append(i == 0 ? " " : i + 1 == found.size() ? " and " : ", ").append(std::to_string(found[i]));
    }
  } else if (names.empty()) {
    lookup.error.append("no column named ").append(quoted).append("; the file names no columns");
  } else {
    lookup.error.append("no column named ").append(quoted).append("; the columns are: ");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) lookup.error += ", ";
      lookup.error += names[i].empty() ? "\"\"" : names[i];
    }
  }
  return lookup;
}

}  // namespace tavelo
