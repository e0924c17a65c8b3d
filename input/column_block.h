#pragma once

// parseColumnBlock: the samples of one stretch of an input file, so that stretches can be
// parsed on several threads and joined in file order.
//
// The stretch must begin where a read of the line rules begins (the start of the file,
// or just after a line feed or a piece of kMaxLineLength characters, base/text_rules.h). Reads are taken as
// the line rules take them, and each line as the loader takes it: header lines and lines
// without fields are skipped, a line with fewer fields than `column` is a column error,
// every other line gives one sample. Ctrl-Z must already have been cut off.
//
// A line whose selected field holds no number repeats the previous line's value; for
// the lines before the first number of the stretch that value lies before it, so they
// are counted in `leadingRepeats` and filled in when the stretches are joined.

#include <cstddef>
#include <vector>

namespace tavelo {

struct ColumnBlock {
  std::vector<float> values;       // one per data line taken, in file order
  std::size_t leadingRepeats = 0;  // values[0 .. leadingRepeats) repeat what came before
  bool columnError = false;        // a short line ended the stretch; values precede it
  std::size_t end = 0;             // where the reads stopped (see below)
};

// Parses text[0, size) into `block`, which is cleared first (its room is kept, so a
// block reused for the next stretch takes no new memory). When `endOfFile` is false, parsing stops at the first read
// that the stretch does not hold completely (no line feed and fewer than kMaxLineLength characters, or a full piece
// ending in a carriage return whose next character is unknown), and `end` is where that read begins: the caller passes
// the rest again with what follows. When `endOfFile` is true, such a read is dropped, as at the end of a file, and
// `end` is size. Never throws except std::bad_alloc.
void parseColumnBlock(const char* text, std::size_t size, bool endOfFile, int column, ColumnBlock& block);

}  // namespace tavelo
