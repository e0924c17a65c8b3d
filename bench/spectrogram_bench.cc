#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/parallel_for.h"
#include "output/spectrogram_writer.h"
#include "spectrum/spectrogram.h"

namespace tavelo {
namespace {

std::vector<double> noise(std::size_t n) {
  std::mt19937_64 generator(3);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(n);
  for (double& v : values) v = uniform(generator);
  return values;
}

// The spectrogram of 2^23 samples with its defaults (37449 segments of 256), fed in blocks
// of 64 Ki samples as a reader would: the transforms alone (argument 0 = 0), or with the
// long-form file's 4.8 million rows formatted into a sink that only counts them (1). The
// last argument is the number of threads, 0 for every hardware thread.
void spectrogramOf(benchmark::State& state) {
  setWorkerCount(static_cast<int>(state.range(1)));
  const bool file = state.range(0) == 1;
  const std::vector<double> x = noise(std::size_t{1} << 23);
  SpectrogramOptions options;
  options.samplingFrequency = 1000.0;
  const SpectrogramLayout layout = spectrogramLayout(options);
  AnalysisSource source;
  source.inputPath = "input.dat";
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    SpectrogramWriter writer(layout, AnalysisFormat::kCsv, [&](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
      return true;
    });
    if (file) writer.writeHeader(source);
    SpectrogramStream stream(
        options,
        [&](const SpectrogramBatch& batch) {
          benchmark::DoNotOptimize(batch.values);
          return !file || writer.endBatch();
        },
        std::size_t{1} << 16);
    // As the run does: each part written by the thread that transformed it.
    if (file) {
      stream.setPartSink([&](const SpectrogramBatch& part, std::size_t index, std::size_t parts) {
        writer.writePart(part, index, parts);
      });
    }
    constexpr std::size_t kBlock = 1 << 16;
    for (std::size_t at = 0; at < x.size(); at += kBlock) stream.push(x.data() + at, std::min(kBlock, x.size() - at));
    const SpectrogramStream::Summary summary = stream.finish();
    if (file) writer.writeEnd(summary.segments, summary.samplesUsed);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(spectrogramOf)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavelo
