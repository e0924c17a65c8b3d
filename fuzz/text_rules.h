#pragma once

// Plain, slow restatements of the input file's text rules, for the fuzz targets to
// compare the real reader and splitter with: whole strings, no blocks, no buffers.

#include <string>
#include <string_view>
#include <vector>

namespace tavelo::fuzz {

// The lines of a whole file: cut at the first Ctrl-Z, CR LF read as LF, pieces of at most
// 1499 characters, an unfinished last line dropped, each line's text cut at a NUL.
std::vector<std::string> referenceLines(std::string_view file);

// The fields of text[start, stop) with at most `limit` fields, as the splitter defines
// them: maximal runs of non-separators, the scan ending at a newline or a NUL.
std::vector<std::string> referenceFields(std::string_view separators, std::string_view text, long long start,
                                         long long stop, long long limit);

}  // namespace tavelo::fuzz
