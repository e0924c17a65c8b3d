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

// The column whose name is exactly `name`, or, when none is, the one whose name is `name`
// and a unit ("time" finds "time [ms]" and "Time (s)" finds nothing but itself). No such
// column, or two of them, is an error; the names are shown escaped (table_text.h):
//   no column named "sig"; the columns are: time, signal
ColumnLookup resolveColumn(const std::vector<std::string>& names, std::string_view name);

// A name and the unit written after it in brackets or parentheses: "time [ms]" is "time"
// and "ms", "Signal (V)" is "Signal" and "V"; a name without one is itself and no unit.
struct NameAndUnit {
  std::string_view name;
  std::string_view unit;
};
NameAndUnit splitNameAndUnit(std::string_view name);

}  // namespace tavelo
