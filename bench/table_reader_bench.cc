// The analysis reader on 2^20 data lines held in memory, in parts and serially: one column as the legacy files
// have it, a spreadsheet CSV of time and signal with a names row (the signal read with
// its time column), and the same with decimal commas; and a logger's CSV of a time and
// eight channels, read for one channel and for all eight (whole, and streamed in blocks
// as Welch's average reads it), to set the cost of every further channel against one;
// and the number scan alone, eight digits at a time against one at a time.

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "input/table_number.h"
#include "input/table_reader.h"
#include "input/table_stream.h"

namespace tavelo {
namespace {

constexpr int kLines = 1 << 20;

enum class Shape { kOneColumn, kCsvWithTime, kDecimalComma, kEightChannels };
constexpr int kChannels = 8;

std::string makeText(Shape shape) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  if (shape == Shape::kEightChannels) {
    std::string text = "time";
    for (int c = 1; c <= kChannels; ++c) text += ",ch" + std::to_string(c);
    text += '\n';
    char field[32];
    for (int i = 0; i < kLines; ++i) {
      text.append(field, static_cast<std::size_t>(std::snprintf(field, sizeof field, "%.4f", i * 0.0001)));
      for (int c = 0; c < kChannels; ++c) {
        text.append(field, static_cast<std::size_t>(std::snprintf(field, sizeof field, ",%.6f", uniform(generator))));
      }
      text += '\n';
    }
    return text;
  }
  std::string text = shape == Shape::kOneColumn     ? "T: bench\n"
                     : shape == Shape::kCsvWithTime ? "time,signal\n"
                                                    : "time;signal\n";
  char line[64];
  for (int i = 0; i < kLines; ++i) {
    const double value = uniform(generator);
    const double time = i * 0.001;
    const int n = shape == Shape::kOneColumn     ? std::snprintf(line, sizeof line, "%.6f\n", value)
                  : shape == Shape::kCsvWithTime ? std::snprintf(line, sizeof line, "%.3f,%.6f\n", time, value)
                                                 : std::snprintf(line, sizeof line, "%.3f;%.6f\n", time, value);
    if (shape == Shape::kDecimalComma) {
      for (int k = 0; k < n; ++k) line[k] = line[k] == '.' ? ',' : line[k];
    }
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

template <bool kSerial>
void readTableOf(benchmark::State& state, Shape shape) {
  const std::string text = makeText(shape);
  TableOptions options;
  options.column.number = shape == Shape::kOneColumn ? 1 : 2;
  if (shape != Shape::kOneColumn) options.timeColumn.number = 1;
  options.decimalComma = shape == Shape::kDecimalComma;
  std::size_t lines = 0;
  for (auto _ : state) {
    const TableResult result = kSerial ? readTableSerial(text, options) : readTable(text, options);
    if (!result.ok()) state.SkipWithError(result.error.message.c_str());
    lines = result.table.dataLines;
    benchmark::DoNotOptimize(result.table.samples.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void inParts(benchmark::State& state, Shape shape) { readTableOf<false>(state, shape); }
void serially(benchmark::State& state, Shape shape) { readTableOf<true>(state, shape); }

// In parts on every thread, and one line after the other on one.
BENCHMARK_CAPTURE(inParts, OneColumn2To20Lines, Shape::kOneColumn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(inParts, CsvWithTime2To20Lines, Shape::kCsvWithTime)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(inParts, DecimalComma2To20Lines, Shape::kDecimalComma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(serially, OneColumn2To20Lines, Shape::kOneColumn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(serially, CsvWithTime2To20Lines, Shape::kCsvWithTime)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(serially, DecimalComma2To20Lines, Shape::kDecimalComma)->Unit(benchmark::kMillisecond)->UseRealTime();

// The eight-channel file, read for its first channel or for all eight (columns 2 to 9,
// as -c 2-9 chooses them; the frequency given, so the time column is not read).
TableOptions channelOptions(int channels) {
  TableOptions options;
  options.column.number = 2;
  for (int c = 3; c <= channels + 1; ++c) options.moreColumns.push_back(ColumnChoice{c, {}});
  return options;
}

const std::string& eightChannelText() {
  static const std::string text = makeText(Shape::kEightChannels);
  return text;
}

template <bool kSerial>
void readChannels(benchmark::State& state) {
  const std::string& text = eightChannelText();
  const TableOptions options = channelOptions(static_cast<int>(state.range(0)));
  std::size_t values = 0;
  for (auto _ : state) {
    const TableResult result = kSerial ? readTableSerial(text, options) : readTable(text, options);
    if (!result.ok()) state.SkipWithError(result.error.message.c_str());
    values = result.table.dataLines * result.table.channelCount();
    benchmark::DoNotOptimize(result.table.samples.data());
  }
  state.counters["channels"] = static_cast<double>(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Streamed as Welch's average reads a long file: blocks of 4 MiB, the values taken after
// each block.
void streamChannels(benchmark::State& state) {
  const std::string& text = eightChannelText();
  const TableOptions options = channelOptions(static_cast<int>(state.range(0)));
  constexpr std::size_t kBlock = std::size_t{4} << 20;
  std::size_t values = 0;
  for (auto _ : state) {
    TableStream stream(options);
    std::vector<double> first;
    std::vector<std::vector<double>> more;
    values = 0;
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
      stream.push(std::string_view(text).substr(at, kBlock));
      stream.take(first, nullptr, &more);
      values += first.size() * (1 + more.size());
    }
    stream.finish();
    stream.take(first, nullptr, &more);
    values += first.size() * (1 + more.size());
    if (stream.failed()) state.SkipWithError(stream.error().message.c_str());
    benchmark::DoNotOptimize(first.data());
  }
  state.counters["channels"] = static_cast<double>(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void channelsInParts(benchmark::State& state) { readChannels<false>(state); }
void channelsSerially(benchmark::State& state) { readChannels<true>(state); }

BENCHMARK(channelsInParts)->ArgName("channels")->Arg(1)->Arg(kChannels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(channelsSerially)->ArgName("channels")->Arg(1)->Arg(kChannels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(streamChannels)->ArgName("channels")->Arg(1)->Arg(kChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The number scan alone over the eight channels' fields (a line's comma and line feed
// end each one), the scan the reader uses against its one-character-at-a-time reference.
template <bool kPlain>
void scanNumbers(benchmark::State& state) {
  const std::string& text = eightChannelText();
  const char* const first = text.data() + text.find('\n') + 1;
  const char* const last = text.data() + text.size();
  std::size_t numbers = 0;
  for (auto _ : state) {
    numbers = 0;
    double sum = 0.0;
    for (const char* p = first; p < last; ++p) {
      double value = 0.0;
      const NumberScan scan =
          kPlain ? scanTableNumberPlain(p, last, false, value) : scanTableNumber(p, last, last, false, value);
      sum += value;
      ++numbers;
      p = scan.end;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (last - first)));
}

BENCHMARK(scanNumbers<false>)->Name("scanNumbers")->Unit(benchmark::kMillisecond);
BENCHMARK(scanNumbers<true>)->Name("scanNumbersPlain")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelo
