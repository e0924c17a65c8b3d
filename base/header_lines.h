#pragma once

// The title (T), column-names (C) and units (U) lines of an input data file, as a header
// scan found them; each text comes with whether its line was seen at all, since an empty
// line and a missing one are written differently.

#include <string>

namespace tavelo {

struct HeaderLines {
  std::string titleText;  // at most 99 characters
  bool titleSeen = false;
  std::string namesText;  // at most 1496 characters
  bool namesSeen = false;
  std::string unitText;  // at most 1496 characters
  bool unitSeen = false;

  bool operator==(const HeaderLines&) const = default;
};

}  // namespace tavelo
