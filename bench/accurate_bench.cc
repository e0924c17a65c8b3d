// The accurate transform beside the legacy one on the same samples, and the accurate
// spectrum lines, at 2^20: what --accurate adds to a run.

#include <complex>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "output/accurate_spectrum_writer.h"
#include "spectrum/accurate_transform.h"
#include "spectrum/transform.h"

namespace tavelo {
namespace {

constexpr int kCount = 1 << 20;

std::vector<Complex> realSignal(int count) {
  std::mt19937 generator(3);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<Complex> samples(static_cast<std::size_t>(count));
  for (Complex& c : samples) c = Complex(uniform(generator));
  return samples;
}

template <bool (*run)(std::span<const Complex>, std::vector<std::complex<double>>&)>
void accurateOf(benchmark::State& state) {
  const std::vector<Complex> samples = realSignal(static_cast<int>(state.range(0)));
  std::vector<std::complex<double>> spectrum;
  for (auto _ : state) {
    run(samples, spectrum);
    benchmark::DoNotOptimize(spectrum.data());
  }
}

// The legacy transform of the same samples, the copy it works in place on included, as
// the accurate one allocates its result.
void legacyOf(benchmark::State& state) {
  const std::vector<Complex> samples = realSignal(kCount);
  for (auto _ : state) {
    std::vector<Complex> data = samples;
    transform(data.data(), kCount, true);
    benchmark::DoNotOptimize(data.data());
  }
}

// Formatting the N/2 + 1 accurate lines on one thread, without a file.
void accurateLines(benchmark::State& state) {
  std::vector<std::complex<double>> spectrum;
  accurateTransform(realSignal(kCount), spectrum);
  std::vector<char> text((kCount / 2 + 1) * kSpectrumLineLength + 64);
  for (auto _ : state) {
    char* out = text.data();
    for (int r = 0; r <= kCount / 2; ++r) out = accurateSpectrumLine(out, spectrum[std::size_t(r)], r, 1000.0f, kCount);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(accurateOf<accurateTransform>)
    ->Name("AccurateTransform")
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 22)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(accurateOf<accurateTransformPlain>)
    ->Name("AccurateTransformPlain")
    ->Arg(kCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(legacyOf)->Name("LegacyTransformOfACopy2To20")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(accurateLines)->Name("AccurateLinesOneThread2To20")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavelo
