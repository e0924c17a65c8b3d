#pragma once

#include <optional>
#include <string>

#include "base/header_lines.h"
#include "input/input_file.h"

namespace tavelo {

// The title (T), column-names (C) and units (U) lines among the first four lines of
// `file`, read from its start; a later line of the same key wins, and a title is cut to
// 99 characters. A line that cannot be read ends the scan with what was found.
HeaderLines scanHeader(InputFile& file);

// The same for the file at `path`; nullopt when it cannot be opened (a path longer than
// 299 characters is never opened).
std::optional<HeaderLines> scanHeader(const std::string& path);

}  // namespace tavelo
