#pragma once

// Text for standard output that the program prints itself (the usage, the version), with
// its write checked as every output is: a full disk, a closed stream or /dev/full is an
// error, never a silent exit 0.

#include <cstdio>
#include <string_view>

namespace tavelo {

// Writes `text` whole to `stream` and flushes it; false when any of it could not be
// written.
bool printText(std::FILE* stream, std::string_view text);

// Prints `text` on standard output: exit status 0, or 1 after the message "Could not
// write standard output." on standard error when the write failed.
int printToStandardOutput(std::string_view text);

}  // namespace tavelo
