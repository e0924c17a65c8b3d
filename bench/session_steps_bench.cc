// Compute PSD as the batch run does it (statistics and transform in place) beside the
// window's way (a copy transformed aside on a thread of its own, then taken): what running
// off the window's thread costs, at 2^20 to 2^24 samples.

#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "run/session.h"

namespace tavelo {
namespace {

SampleSet signal(int count) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  SampleSet set;
  set.samples.resize(static_cast<std::size_t>(count));
  for (Complex& c : set.samples) c = Complex(uniform(generator));
  set.N = count;
  set.dataPoints = count;
  return set;
}

void computeInPlace(benchmark::State& state) {
  const SampleSet samples = signal(static_cast<int>(state.range(0)));
  Session session;
  for (auto _ : state) {
    state.PauseTiming();
    session.adopt(samples, SpectrumDescription{});
    state.ResumeTiming();
    benchmark::DoNotOptimize(session.compute().ok());
  }
}

void computeAsideOnAThread(benchmark::State& state) {
  const SampleSet samples = signal(static_cast<int>(state.range(0)));
  Session session;
  for (auto _ : state) {
    state.PauseTiming();
    session.adopt(samples, SpectrumDescription{});
    state.ResumeTiming();
    StepProgress progress;
    ComputedSpectrum computed;
    std::thread worker([&] { computed = session.computeAside(true, &progress); });
    worker.join();
    benchmark::DoNotOptimize(session.takeSpectrum(std::move(computed)).ok());
  }
}

BENCHMARK(computeInPlace)
    ->Name("ComputePsdInPlace")
    ->RangeMultiplier(4)
    ->Range(1 << 20, 1 << 24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(computeAsideOnAThread)
    ->Name("ComputePsdAsideOnAThread")
    ->RangeMultiplier(4)
    ->Range(1 << 20, 1 << 24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavelo
