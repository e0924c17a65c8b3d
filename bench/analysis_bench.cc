#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "spectrum/fft_any.h"

namespace tavelo {
namespace {

std::vector<double> noise(std::size_t n) {
  std::mt19937_64 generator(3);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(n);
  for (double& v : values) v = uniform(generator);
  return values;
}

// The plan is built once outside the timing, as a run over many segments would.
void complexFft(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<double> parts = noise(2 * n);
  std::vector<ComplexDouble> input(n);
  for (std::size_t i = 0; i < n; ++i) input[i] = ComplexDouble(parts[2 * i], parts[2 * i + 1]);
  const FftPlan plan(n);
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  std::vector<ComplexDouble> data(n);
  for (auto _ : state) {
    state.PauseTiming();
    data = input;
    state.ResumeTiming();
    plan.forward(data.data(), scratch.data());
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(complexFft)->Arg(1 << 20)->Arg(1048573)->Unit(benchmark::kMillisecond)->UseRealTime();

void realFft(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<double> input = noise(n);
  const RealFftPlan plan(n);
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  std::vector<ComplexDouble> output(plan.outputSize());
  for (auto _ : state) {
    plan.forward(input.data(), output.data(), scratch.data());
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(realFft)->Arg(1 << 20)->Arg(1048573)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavelo
