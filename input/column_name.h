#pragma once

// Columns chosen by name: the names come from the C line or the names row of a data file.

#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

struct ColumnLookup {
  int column = 0;     // counted from 1; 0 on failure
  std::string error;  // why there is none, listing the names there are
};

// The column whose name is exactly `name`. No such column, or two of them, is an error:
//   no column named "sig"; the columns are: time, signal
ColumnLookup resolveColumn(const std::vector<std::string>& names, std::string_view name);

}  // namespace tavelo
