#include "input/sample_loader.h"

#include <array>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "app/field_splitter.h"
#include "app/messages.h"
#include "input/header_line.h"
#include "input/line_reader.h"
#include "input/number_syntax.h"

namespace tavelo {

namespace {

enum class Outcome { kLoaded, kNotOpened, kColumnError, kNoMemory };

// Reads the selected column into `fresh` and pads it; `taken` is the count of data lines.
// Throws std::bad_alloc when the vector cannot grow; the caller turns that into a message.
Outcome readColumn(const RunSettings& settings, const LoadLimits& limits,
                   std::vector<Complex>& fresh, std::size_t& taken) {
  LineReader reader;
  if (!reader.open(settings.inputPath)) return Outcome::kNotOpened;

  const int column = settings.column;
  std::array<const char*, kMaxLineFields> fields{};
  std::array<char, kLineCapacity + 1> scratch{};
  // A field that is no number leaves the value of the previous data line taken (0 on
  // the first), so such a line still adds a defined sample.
  float value = 0.0f;
  while (const std::optional<std::string_view> line = reader.next()) {
    if (isHeaderLine(*line)) continue;
    const int count = splitFields(kDataSeparators, *line, 0, kLineCapacity, fields, column, scratch);
    if (count == 0) continue;
    if (count < column) return Outcome::kColumnError;
    if (fresh.size() >= limits.maxSamples) return Outcome::kNoMemory;
    const char* field = fields[static_cast<std::size_t>(column - 1)];
    readFloat(field, field + std::strlen(field), value);
    fresh.emplace_back(value, 0.0f);
  }

  taken = fresh.size();
  std::size_t padded = 1;
  while (padded < fresh.size()) padded *= 2;
  if (padded > limits.maxSamples) return Outcome::kNoMemory;
  fresh.resize(padded);  // new elements are (0, 0)
  return Outcome::kLoaded;
}

}  // namespace

bool loadSamples(RunSettings& settings, MessageSink& sink, const LoadLimits& limits) {
  std::vector<Complex> fresh;
  std::size_t taken = 0;
  LoadedHeader header;
  Outcome outcome;
  try {
    outcome = readColumn(settings, limits, fresh, taken);
    // The spectrum file will describe the data of this load, whatever is scanned later.
    if (outcome == Outcome::kLoaded) {
      header = LoadedHeader{settings.titleText, settings.titleSeen, settings.namesText,
                            settings.namesSeen, settings.unitText,  settings.unitSeen,
                            settings.column,    settings.frequency};
    }
  } catch (const std::bad_alloc&) {
    outcome = Outcome::kNoMemory;
  }
  switch (outcome) {
    case Outcome::kNotOpened:
      return false;
    case Outcome::kColumnError:
      sink.show(messages::kColumnNumberError);
      return false;
    case Outcome::kNoMemory:
      sink.show(messages::kCouldNotAllocate);
      return false;
    case Outcome::kLoaded:
      break;
  }

  // Nothing can fail from here on (moves only): the previous set is released only now.
  settings.samples = std::move(fresh);
  settings.N = static_cast<int>(settings.samples.size());
  settings.dataPoints = static_cast<int>(taken);
  settings.zerosPadded = settings.N - settings.dataPoints;
  settings.loaded = std::move(header);
  return true;
}

}  // namespace tavelo
