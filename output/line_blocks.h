#pragma once

// Writing many text lines of bounded length: blocks of lines are formatted on every
// thread and handed to the file in order, while later blocks are being formatted. A
// block waits only for earlier ones.

#include <cstddef>
#include <functional>
#include <string_view>

#include "output/output_file.h"

namespace tavelo {

// Formats lines [first, last) from `out` on and returns the end of the text; it writes
// at most (last - first) * maxLineLength characters plus kMaxNumberText of slack. It is
// called from several threads at once, each time for another range.
using LineFormatter = std::function<char*(char* out, int first, int last)>;

// Takes the text of each block in order; false when it could not be written.
using BlockSink = std::function<bool(std::string_view text)>;

// Hands lines 0 .. lineCount - 1 to `sink`. Returns false when a block could not be
// formatted (no memory) or written: the output then must not be kept.
bool writeLineBlocks(const BlockSink& sink, int lineCount, std::size_t maxLineLength, const LineFormatter& format);
// The same into `file`.
bool writeLineBlocks(OutputFile& file, int lineCount, std::size_t maxLineLength, const LineFormatter& format);

}  // namespace tavelo
