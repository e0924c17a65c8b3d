// The header scan and the sample loader on a whole file of any content, any column, any
// sample limit and any read block size: the six header fields, the result, the messages and every sample bit
// for bit must match a plain restatement of the file format; a failed load must leave
// the previous set exactly as it was.

#include <bit>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "run/message_sink.h"
#include "run/session.h"
#include "fuzz/exact_decimal.h"
#include "fuzz/scratch_file.h"
#include "fuzz/text_rules.h"
#include "input/header_scan.h"
#include "input/sample_loader.h"

namespace {

using tavelo::Complex;

void require(bool condition) {
  if (!condition) std::abort();
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool isHeader(const std::string& line) { return line.size() >= 2 && line[1] == ':'; }

void checkHeader(const tavelo::HeaderLines& header, const std::vector<std::string>& lines) {
  std::string title, names, units;
  bool titleSeen = false, namesSeen = false, unitSeen = false;
  for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
    if (!isHeader(lines[i])) continue;
    const std::string text = lines[i].size() > 3 ? lines[i].substr(3) : std::string();
    if (lines[i][0] == 'T') title = text.substr(0, 99), titleSeen = true;
    if (lines[i][0] == 'C') names = text, namesSeen = true;
    if (lines[i][0] == 'U') units = text, unitSeen = true;
  }
  require(header.titleText == title && header.titleSeen == titleSeen);
  require(header.namesText == names && header.namesSeen == namesSeen);
  require(header.unitText == units && header.unitSeen == unitSeen);
}

enum class Expected { loaded, columnError, noMemory };

Expected referenceLoad(const std::vector<std::string>& lines, int column, std::size_t maxSamples,
                       std::vector<float>& values) {
  float value = 0.0f;  // a field that is no number repeats the previous value, 0 at first
  for (const std::string& line : lines) {
    if (isHeader(line)) continue;
    const auto fields = tavelo::fuzz::referenceFields("\t, ", line, 0, static_cast<long long>(line.size()), column);
    if (fields.empty()) continue;
    if (static_cast<long long>(fields.size()) < column) return Expected::columnError;
    if (values.size() >= maxSamples) return Expected::noMemory;
    tavelo::fuzz::referenceFloat(fields[static_cast<std::size_t>(column - 1)], value);
    values.push_back(value);
  }
  std::size_t padded = 1;
  while (padded < values.size()) padded *= 2;
  if (padded > maxSamples) return Expected::noMemory;
  return Expected::loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavelo::fuzz::ScratchFile file;
  FuzzedDataProvider input(data, size);
  const int column = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(-1, 12) : input.ConsumeIntegral<int>();
  tavelo::LoadLimits limits;
  if (input.ConsumeBool()) limits.maxSamples = input.ConsumeIntegralInRange<std::size_t>(0, 40);
  // Small read blocks put line ends, long pieces and Ctrl-Z on the seams between blocks,
  // where the unfinished rest of one block is carried to the next.
  if (input.ConsumeBool()) limits.readBlock = input.ConsumeIntegralInRange<std::size_t>(1, 5000);
  const std::string content = input.ConsumeRemainingBytesAsString();
  file.fill(content);

  const std::optional<tavelo::HeaderLines> header = tavelo::scanHeader(file.path());
  require(header.has_value());
  const std::vector<std::string> lines = tavelo::fuzz::referenceLines(content);
  checkHeader(*header, lines);

  const tavelo::LoadResult loaded = tavelo::loadSamples(file.path(), column, limits);
  std::vector<float> values;
  const Expected expected = referenceLoad(lines, column, limits.maxSamples, values);
  require(loaded.ok() == (expected == Expected::loaded));

  // In a session, a failed load leaves the previous one exactly as it was.
  if (column >= 1) {
    tavelo::Session session;
    session.setLoadLimits(limits);
    session.adopt(tavelo::SampleSet{{Complex(3.0f, 1.0f), Complex(-2.0f, 0.5f)}, 2, 1, 1},
                  tavelo::SpectrumDescription{tavelo::HeaderLines{"previous", true, "", false, "", false}, 7, 50.0f});
    require(session.readHeader(file.path()).ok());
    const tavelo::StepResult step = session.inputData(file.path(), column, 100.0f);
    require(step.ok() == loaded.ok());
    const tavelo::SampleSet& set = session.sampleSet();
    if (!step.ok()) {
      require(step.loadError == loaded.error);
      require(set.N == 2 && set.dataPoints == 1 && set.zerosPadded == 1 && set.samples.size() == 2);
      require(set.samples[0].real() == 3.0f && set.samples[1].imag() == 0.5f);
      require(session.loaded().header.titleText == "previous" && session.loaded().column == 7);
    } else {
      require(session.loaded().header == *header && session.loaded().column == column);
      require(set.samples.size() == loaded.set.samples.size());
    }
  }
  if (!loaded.ok()) {
    require(loaded.error ==
            (expected == Expected::columnError ? tavelo::LoadError::columnError : tavelo::LoadError::noMemory));
    return 0;
  }
  const tavelo::SampleSet& set = loaded.set;
  require(set.dataPoints == static_cast<int>(values.size()));
  require(set.N >= 1 && (set.N & (set.N - 1)) == 0 && set.N / 2 < std::max(set.dataPoints, 1));
  require(set.N == set.dataPoints + set.zerosPadded);
  require(set.samples.size() == static_cast<std::size_t>(set.N));
  for (std::size_t i = 0; i < set.samples.size(); ++i) {
    const float real = i < values.size() ? values[i] : 0.0f;
    require(sameBits(set.samples[i].real(), real) && sameBits(set.samples[i].imag(), 0.0f));
  }
  return 0;
}
