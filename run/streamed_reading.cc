#include "run/streamed_reading.h"

#include <string_view>

#include "run/analysis_run.h"

namespace tavelo {

StepResult openText(const std::string& path, InputFile& opened, TextSource& file) {
  const TextProblem problem = opened.isOpen() ? file.open(opened, path) : file.open(path);
  return textFailure(problem, path);
}

StepResult readStreamed(TextSource& file, const std::string& path, TableStream& stream, std::span<char> buffer,
                        const std::function<bool()>& feed) {
  bool fed = true;
  while (!stream.failed() && fed) {
    const std::size_t got = file.read(buffer.data(), buffer.size());
    if (got == 0) break;
    stream.push(std::string_view(buffer.data(), got));
    fed = feed();
  }
  if (!fed) return StepResult(Failure::noMemory);
  if (file.failed()) return textFailure(file.problem(), path);
  if (!stream.failed()) {
    stream.finish();
    if (!feed()) return StepResult(Failure::noMemory);
  }
  if (stream.failed()) return tableFailure(stream.error());
  return {};
}

}  // namespace tavelo
