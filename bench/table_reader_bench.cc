// The analysis reader on 2^20 data lines held in memory, in parts and serially: one column as the legacy files
// have it, a spreadsheet CSV of time and signal with a names row (the signal read with
// its time column), and the same with decimal commas.

#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "input/table_reader.h"

namespace tavelo {
namespace {

constexpr int kLines = 1 << 20;

enum class Shape { kOneColumn, kCsvWithTime, kDecimalComma };

std::string makeText(Shape shape) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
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

}  // namespace
}  // namespace tavelo
