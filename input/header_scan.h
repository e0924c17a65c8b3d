#pragma once

#include "app/run_settings.h"

namespace tavelo {

// Records the title (T), column-names (C) and units (U) lines among the first four lines
// of settings.inputPath in the record's six header fields; a later line of the same key
// wins, and a title is cut to 99 characters. Returns false, changing nothing, when the
// file cannot be opened (a path longer than 299 characters is never opened).
bool scanHeader(RunSettings& settings);

}  // namespace tavelo
