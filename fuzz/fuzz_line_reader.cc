// LineReader on any file content and block size: the lines it gives must be exactly
// those of the plain restatement of the text rules (Ctrl-Z, CR LF, 1499-character
// pieces, an unfinished last line dropped, NUL ending a line's text), also when a
// carriage return and its line feed fall into two blocks.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/scratch_file.h"
#include "fuzz/text_rules.h"
#include "input/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavelo::fuzz::ScratchFile file;
  FuzzedDataProvider input(data, size);
  const std::size_t blockSize =
      input.ConsumeBool() ? tavelo::LineReader::kDefaultBlockSize : input.ConsumeIntegralInRange<std::size_t>(0, 4000);
  const std::string content = input.ConsumeRemainingBytesAsString();
  file.fill(content);

  tavelo::LineReader reader(blockSize);
  if (!reader.open(file.path())) std::abort();
  const std::vector<std::string> expected = tavelo::fuzz::referenceLines(content);
  std::size_t i = 0;
  while (const auto line = reader.next()) {
    if (i >= expected.size() || *line != expected[i]) std::abort();
    ++i;
  }
  if (i != expected.size()) std::abort();
  if (reader.next()) std::abort();  // reading stays over
  return 0;
}
