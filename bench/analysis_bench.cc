#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/parallel_for.h"
#include "output/analysis_writer.h"
#include "spectrum/cross_spectral.h"
#include "spectrum/fft_any.h"
#include "spectrum/peaks.h"
#include "spectrum/spectral_density.h"

namespace tavelo {
namespace {

std::vector<double> noise(std::size_t n) {
  std::mt19937_64 generator(3);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(n);
  for (double& v : values) v = uniform(generator);
  return values;
}

// The last argument of each benchmark is the number of threads: 0 for every hardware
// thread, 1 for the calling thread alone.
void useThreads(const benchmark::State& state, int argument) {
  setWorkerCount(static_cast<int>(state.range(argument)));
}

// The plan is built once outside the timing, as a run over many segments would.
void complexFft(benchmark::State& state) {
  useThreads(state, 1);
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
BENCHMARK(complexFft)->ArgsProduct({{1 << 20, 1048573}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void realFft(benchmark::State& state) {
  useThreads(state, 1);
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
BENCHMARK(realFft)->ArgsProduct({{1 << 20, 1048573, 4096}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The periodogram of a whole record with hann and the density scaling, plan and window
// built inside, as a run does.
void periodogramHann(benchmark::State& state) {
  useThreads(state, 1);
  const std::vector<double> x = noise(static_cast<std::size_t>(state.range(0)));
  SpectralOptions options = periodogramDefaults();
  options.window = WindowSpec{WindowKind::kHann, 0.0};
  for (auto _ : state) {
    const SpectralOutcome outcome = periodogram(x.data(), x.size(), options);
    benchmark::DoNotOptimize(outcome.result->values.data());
  }
}
BENCHMARK(periodogramHann)->ArgsProduct({{1 << 20, 1048573}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Welch over 2^23 samples, segments of 4096 with the default overlap of 2048, fed in
// blocks of 64 Ki samples as a reader would.
void welchStream(benchmark::State& state) {
  useThreads(state, 1);
  const std::vector<double> x = noise(std::size_t{1} << 23);
  SpectralOptions options = welchDefaults(4096);
  options.average = state.range(0) == 0 ? Average::kMean : Average::kMedian;
  for (auto _ : state) {
    WelchStream stream(options);
    constexpr std::size_t kBlock = 1 << 16;
    for (std::size_t at = 0; at < x.size(); at += kBlock) stream.push(x.data() + at, std::min(kBlock, x.size() - at));
    const SpectralOutcome outcome = stream.finish();
    benchmark::DoNotOptimize(outcome.result->values.data());
  }
}
// First argument: 0 for the mean, 1 for the median.
BENCHMARK(welchStream)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Welch of several channels over 2^23 samples each, segments of 4096, fed in blocks of
// 64 Ki samples of every channel: one channel alone, or eight with the first as the
// reference (eight PSDs and seven cross densities).
void channelsWelchStream(benchmark::State& state) {
  useThreads(state, 1);
  const auto channels = static_cast<std::size_t>(state.range(0));
  const std::optional<std::size_t> reference = channels > 1 ? std::optional<std::size_t>(0) : std::nullopt;
  std::vector<std::vector<double>> x;
  for (std::size_t c = 0; c < channels; ++c) x.push_back(noise(std::size_t{1} << 23));
  const SpectralOptions options = welchDefaults(4096);
  std::vector<const double*> starts(channels);
  for (auto _ : state) {
    ChannelsWelchStream stream(options, channels, reference);
    constexpr std::size_t kBlock = 1 << 16;
    for (std::size_t at = 0; at < x.front().size(); at += kBlock) {
      for (std::size_t c = 0; c < channels; ++c) starts[c] = x[c].data() + at;
      stream.push(starts, std::min(kBlock, x.front().size() - at));
    }
    const ChannelsOutcome outcome = stream.finish();
    benchmark::DoNotOptimize(outcome.result->psd.data());
  }
}
// First argument: the channels.
BENCHMARK(channelsWelchStream)->ArgsProduct({{1, 8}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The stream's own memory: eight channels of 2^26 samples each, against the first, made
// block by block so that nothing of the record is held. The peak resident set of the
// process is its lifetime's: run this one alone (--benchmark_filter=channelsWelchMemory).
void channelsWelchMemory(benchmark::State& state) {
  setWorkerCount(0);
  constexpr std::size_t kChannels = 8;
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<std::vector<double>> blocks(kChannels, std::vector<double>(kBlock));
  std::vector<const double*> starts;
  for (const std::vector<double>& block : blocks) starts.push_back(block.data());
  std::uint64_t seed = 1;
  for (auto _ : state) {
    ChannelsWelchStream stream(welchDefaults(4096), kChannels, 0);
    for (std::size_t at = 0; at < (std::size_t{1} << 26); at += kBlock) {
      for (std::vector<double>& block : blocks) {
        for (double& v : block) {
          seed = seed * 6364136223846793005ull + 1442695040888963407ull;
          v = double(seed >> 11) * 0x1p-53 - 0.5;
        }
      }
      stream.push(starts, kBlock);
    }
    const ChannelsOutcome outcome = stream.finish();
    benchmark::DoNotOptimize(outcome.result->psd.data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakResidentMiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(channelsWelchMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The analysis file of a 2^20 periodogram (524,289 rows) into memory.
void analysisFile(benchmark::State& state) {
  useThreads(state, 0);
  const std::vector<double> x = noise(std::size_t{1} << 20);
  const SpectralOutcome outcome = periodogram(x.data(), x.size(), periodogramDefaults());
  AnalysisSource source;
  source.inputPath = "input.dat";
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    writeAnalysis(source, *outcome.result, AnalysisFormat::kCsv, [&](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
      return true;
    });
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(analysisFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten peaks of a 2^20 hann periodogram.
void peaksOf(benchmark::State& state) {
  setWorkerCount(0);
  const std::vector<double> x = noise(std::size_t{1} << 20);
  SpectralOptions options = periodogramDefaults();
  options.window = WindowSpec{WindowKind::kHann, 0.0};
  options.scaling = Scaling::kSpectrum;
  const SpectralOutcome outcome = periodogram(x.data(), x.size(), options);
  for (auto _ : state) benchmark::DoNotOptimize(findPeaks(*outcome.result, 10).data());
}
BENCHMARK(peaksOf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavelo
