// The header scan and the sample loader on a whole file of any content, any column and
// any sample limit: the six header fields, the result, the messages and every sample bit
// for bit must match a plain restatement of the file format; a failed load must leave
// the previous set exactly as it was.

#include <bit>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "app/message_sink.h"
#include "app/run_settings.h"
#include "fuzz/exact_decimal.h"
#include "fuzz/scratch_file.h"
#include "fuzz/text_rules.h"
#include "input/header_scan.h"
#include "input/sample_loader.h"

namespace {

using tavelo::Complex;
using tavelo::RunSettings;

void require(bool condition) {
  if (!condition) std::abort();
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool isHeader(const std::string& line) { return line.size() >= 2 && line[1] == ':'; }

void checkHeader(const RunSettings& settings, const std::vector<std::string>& lines) {
  std::string title, names, units;
  bool titleSeen = false, namesSeen = false, unitSeen = false;
  for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
    if (!isHeader(lines[i])) continue;
    const std::string text = lines[i].size() > 3 ? lines[i].substr(3) : std::string();
    if (lines[i][0] == 'T') title = text.substr(0, 99), titleSeen = true;
    if (lines[i][0] == 'C') names = text, namesSeen = true;
    if (lines[i][0] == 'U') units = text, unitSeen = true;
  }
  require(settings.titleText == title && settings.titleSeen == titleSeen);
  require(settings.namesText == names && settings.namesSeen == namesSeen);
  require(settings.unitText == units && settings.unitSeen == unitSeen);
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
  const std::string content = input.ConsumeRemainingBytesAsString();
  file.fill(content);

  // A previous load, which a failed load must leave exactly as it was.
  RunSettings settings;
  settings.inputPath = file.path();
  settings.column = column;
  settings.frequency = 100.0f;
  settings.samples = {Complex(3.0f, 1.0f), Complex(-2.0f, 0.5f)};
  settings.N = 2;
  settings.dataPoints = 1;
  settings.zerosPadded = 1;
  settings.loaded.titleText = "previous";
  settings.loaded.column = 7;

  require(tavelo::scanHeader(settings));
  const std::vector<std::string> lines = tavelo::fuzz::referenceLines(content);
  checkHeader(settings, lines);

  tavelo::RecordingSink sink;
  const bool loaded = tavelo::loadSamples(settings, sink, limits);
  std::vector<float> values;
  const Expected expected = referenceLoad(lines, column, limits.maxSamples, values);
  require(loaded == (expected == Expected::loaded));
  if (!loaded) {
    require(sink.messages.size() == 1);
    require(sink.messages[0] == (expected == Expected::columnError ? "Column number error." : "Could not allocate memory."));
    require(settings.N == 2 && settings.dataPoints == 1 && settings.zerosPadded == 1 && settings.samples.size() == 2);
    require(settings.samples[0].real() == 3.0f && settings.samples[1].imag() == 0.5f);
    require(settings.loaded.titleText == "previous" && settings.loaded.column == 7);
    return 0;
  }
  require(sink.messages.empty());
  require(settings.dataPoints == static_cast<int>(values.size()));
  require(settings.N >= 1 && (settings.N & (settings.N - 1)) == 0 && settings.N / 2 < std::max(settings.dataPoints, 1));
  require(settings.N == settings.dataPoints + settings.zerosPadded);
  require(settings.samples.size() == static_cast<std::size_t>(settings.N));
  for (std::size_t i = 0; i < settings.samples.size(); ++i) {
    const float real = i < values.size() ? values[i] : 0.0f;
    require(sameBits(settings.samples[i].real(), real) && sameBits(settings.samples[i].imag(), 0.0f));
  }
  require(settings.loaded.titleText == settings.titleText && settings.loaded.namesText == settings.namesText);
  require(settings.loaded.unitText == settings.unitText && settings.loaded.column == column);
  return 0;
}
