#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "spectrum/statistics.h"
#include "spectrum/transform.h"

namespace tavelo {
namespace {

std::vector<Complex> signal(int count) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<Complex> samples(static_cast<std::size_t>(count));
  for (Complex& c : samples) c = Complex(uniform(generator));
  return samples;
}

// One transform per iteration on a fresh copy; the copy is not timed.
template <bool (*run)(Complex*, int, bool)>
void transformOf(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<Complex> samples = signal(count);
  std::vector<Complex> data;
  for (auto _ : state) {
    state.PauseTiming();
    data = samples;
    state.ResumeTiming();
    run(data.data(), count, true);
    benchmark::DoNotOptimize(data.data());
  }
  // Nanoseconds per element and stage: flat when the cost grows as N log N.
  state.counters["per_N_log2N"] =
      benchmark::Counter(double(count) * double(stageCount(count)) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the window's Compute PSD does before it draws: the statistics, then the transform.
void computePsd(benchmark::State& state) {
  const int count = 1 << 20;
  const std::vector<Complex> samples = signal(count);
  std::vector<Complex> data;
  for (auto _ : state) {
    state.PauseTiming();
    data = samples;
    state.ResumeTiming();
    benchmark::DoNotOptimize(computeStatistics(data.data(), count));
    transform(data.data(), count, true);
    benchmark::DoNotOptimize(data.data());
  }
}

BENCHMARK(computePsd)->Name("ComputePsd2To20")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(transformOf<transform>)
    ->Name("Transform")
    ->RangeMultiplier(2)
    ->Range(1 << 10, 1 << 26)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(transformOf<transformPlain>)
    ->Name("TransformPlain")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 22)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavelo
