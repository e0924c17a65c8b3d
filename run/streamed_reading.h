#pragma once

// The streamed reading of a text input: the text is read in blocks and fed to a table
// stream as it comes, so that neither the text nor its columns are ever held whole. The
// failures are those of reading the whole input first.

#include <functional>
#include <cstddef>
#include <string>

#include "input/input_file.h"
#include "input/table_stream.h"
#include "input/text_source.h"
#include "run/step_result.h"

namespace tavelo {

// Opens the text at `path` into `file`: from `opened` when it is already open (a stream
// whose first bytes were looked at), else from the path.
StepResult openText(const std::string& path, InputFile& opened, TextSource& file);

// Reads `file` to its end in blocks of `blockSize` bytes into `stream`, calling `feed`
// after each block and once more after the stream is finished; `feed` returns false when
// it ran out of memory, which ends the reading. The next blocks are read ahead on a
// thread of their own (input/text_read_ahead.h) while the stream and `feed` work on this
// one. A failed read or cut data is no end of the text.
StepResult readStreamed(TextSource& file, const std::string& path, TableStream& stream, std::size_t blockSize,
                        const std::function<bool()>& feed);

// The sampling frequency of a time column (input/frequency_from_column.h) read by a
// first pass over the text at `path`, a regular file that a second pass can read again:
// its values are looked at block by block, never held. The failures are those of reading
// the whole input first: the text's, the table's, then the time column's.
StepResult streamedColumnFrequency(const std::string& path, const TableOptions& reading, double& frequency);

}  // namespace tavelo
