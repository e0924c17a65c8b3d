#pragma once

// splitFields: cuts a stretch of text into fields at a set of separator characters.
//
// A field is a maximal run of characters that are neither separators, nor a newline,
// nor NUL; fields are never empty. Each field is copied NUL-terminated into `scratch`
// (writing starts at index `start`, as the scan does) and entry i of `fields` points to
// the copy of field i + 1. The scan examines text[start..end) and stops early at a
// newline, at a NUL, at the end of `text`, or once `maxFields` fields have been found;
// the test against `maxFields` comes before each character, so a field still open when
// the scan stops was begun while fewer than `maxFields` fields were found.
//
// Returns the number of fields, 0 to maxFields (0 when maxFields <= 0). Table entries
// beyond the result are left as they were. Does not allocate. Never writes outside
// `fields` or `scratch`, whatever `maxFields` and `end` are: the count is bounded by the
// table's size and the copies by the scratch buffer's (a 1499-character line has at most
// 750 fields, so a table of kMaxLineFields entries and a scratch of end + 1 characters
// never cut anything).

#include <span>
#include <string_view>

#include "base/text_rules.h"

namespace tavelo {

inline constexpr int kMaxLineFields = 750;

int splitFields(std::string_view separators, std::string_view text, int start, int end, std::span<const char*> fields,
                int maxFields, std::span<char> scratch);

}  // namespace tavelo
