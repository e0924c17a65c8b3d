/*
 * Times two loaders on the same generated text file, so that their rates compare directly; the
 * first use of the path writes the file and later uses only return its name.
 */
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "run/message_sink.h"
#include "input/sample_loader.h"

namespace tavelo {
namespace {

// A one-column file of 2^20 lines in the system's temporary folder, written once.
const std::string& inputFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "tavelo-bench-input.dat").string();
    std::FILE* f = std::fopen(p.c_str(), "wb");
    // The fixed seed gives both loaders, and repeated runs, the same numbers.
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int i = 0; i < (1 << 20); ++i) std::fprintf(f, "%.6f\n", uniform(generator));
    std::fclose(f);
    return p;
  }();
  return path;
}

template <LoadResult (*load)(const std::string&, int, const LoadLimits&)>
void loaderOf(benchmark::State& state) {
  int dataPoints = 0;
  for (auto _ : state) {
    const LoadResult result = load(inputFile(), 1, LoadLimits{});
    benchmark::DoNotOptimize(result.set.samples.data());
    dataPoints = result.set.dataPoints;
  }
  // Items are data points, so the reported rate is points per second.
  state.SetItemsProcessed(state.iterations() * dataPoints);
}

// Wall time is measured, as the calling thread's CPU time would miss work done on other threads.
BENCHMARK(loaderOf<loadSamples>)->Name("LoadSamples2To20Lines")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loaderOf<loadSamplesSerial>)
    ->Name("LoadSamplesSerial2To20Lines")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavelo
