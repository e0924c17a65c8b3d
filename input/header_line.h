#pragma once

// Header lines of the input data file: a line whose second character is a colon. Its
// first character is its key; its text starts at the fourth character, so the key, the
// colon and one more character (normally a blank) are dropped, whatever that one is.
// Header lines are never data, wherever they stand.

#include <string_view>

namespace tavelo {

constexpr bool isHeaderLine(std::string_view line) { return line.size() >= 2 && line[1] == ':'; }

constexpr std::string_view headerText(std::string_view line) {
  return line.size() > 3 ? line.substr(3) : std::string_view();
}

}  // namespace tavelo
