#pragma once

// The command line: up to five fields, input path, output path, column number counted
// from 1, sampling frequency in hertz, and a fifth field whose presence alone selects the
// batch run.

#include <span>
#include <string_view>

#include "run/session.h"

namespace tavelo {

// Splits one command-line text (the program's name already removed) at blanks alone;
// quotes have no meaning and a tab belongs to its field. At most the first 1500
// characters are examined and a newline ends the scan. A field that is not given leaves
// its path empty or its number 0, and so does a number field that does not begin with a
// number; fieldCount is the count of fields, 0..5.
RunFields parseCommandLine(std::string_view text);

// The same for an argument vector that the shell has already split (program name
// excluded): each argument is one field, so a path may hold blanks, and an empty argument
// is an empty field.
RunFields parseArguments(std::span<const std::string_view> arguments);

// The command-line text less the program's name, for a platform that hands over one
// text: a name in double quotes runs to the next quote (the text is empty when there is
// none); otherwise it runs to the first character of code 32 or less. Then characters of
// code 1 to 32 are skipped. `isLeadByte` tells a double-byte lead byte, whose trail byte
// is never taken for the closing quote.
std::string_view stripProgramName(std::string_view commandLine, bool (*isLeadByte)(unsigned char) = nullptr);

}  // namespace tavelo
