/*
 * Turns a column name into a number counted from 1, or into a message that lists the candidates.
 * Exact matches on the full names are tried first, and only when there are none are the names
 * compared again without their units. So with columns "time" and "time [ms]", asking for "time"
 * gives the first rather than an ambiguity.
 */
#include "input/column_name.h"

#include "input/table_text.h"

namespace tavelo {

namespace {

std::vector<int> columnsNamed(const std::vector<std::string>& names, std::string_view name, bool withoutUnit) {
  std::vector<int> found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view candidate = withoutUnit ? splitNameAndUnit(names[i]).name : std::string_view(names[i]);
    if (candidate == name) found.push_back(static_cast<int>(i) + 1);
  }
  return found;
}

}  // namespace

NameAndUnit splitNameAndUnit(std::string_view name) {
  // Three characters are the least that hold a name and a pair, as in "a[]".
  if (name.size() < 3 || (name.back() != ']' && name.back() != ')')) return NameAndUnit{name, {}};
  const char close = name.back();
  const char open = close == ']' ? '[' : '(';
  int depth = 0;
  // Counting depth back from the end finds the partner of the last bracket: "x (a(b))" reaches
  // depth 2, returns to 0 at index 2, and gives "x" with the unit "a(b)".
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == close) ++depth;
    if (name[i] == open && --depth == 0) {
      std::string_view before = name.substr(0, i);
      while (!before.empty() && (before.back() == ' ' || before.back() == '\t')) before.remove_suffix(1);
      // A name that is all bracket, such as "[ms]", stays whole, or no name would be left.
      if (before.empty()) return NameAndUnit{name, {}};
      return NameAndUnit{before, name.substr(i + 1, name.size() - i - 2)};
    }
  }
  return NameAndUnit{name, {}};
}

ColumnLookup resolveColumn(const std::vector<std::string>& names, std::string_view name) {
  ColumnLookup lookup;
  std::vector<int> found = columnsNamed(names, name, false);
  if (found.empty()) found = columnsNamed(names, name, true);
  const std::string quoted = quoteForMessage(name);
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
      lookup.error += names[i].empty() ? "\"\"" : escapeForMessage(names[i]);
    }
  }
  return lookup;
}

}  // namespace tavelo
