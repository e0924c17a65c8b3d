// The spectrum plot of 2^23 bins (a 2^24-point transform's half): building the Plot (one
// pass over the visible bins), and drawing it as SVG. The goal: opening the view and
// every redraw well under 100 ms.

#include <cstddef>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "output/plot_model.h"
#include "output/plot_svg.h"

namespace tavelo {
namespace {

struct BigSpectrum {
  std::vector<double> frequencies;
  std::vector<double> values;
  PlotSpectrum spectrum;
};

const BigSpectrum& bigSpectrum() {
  static const BigSpectrum* big = [] {
    auto* s = new BigSpectrum;
    constexpr std::size_t kCount = std::size_t{1} << 23;
    s->frequencies.resize(kCount);
    s->values.resize(kCount);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> noise(1e-6, 1.0);
    for (std::size_t i = 0; i < kCount; ++i) {
      s->frequencies[i] = static_cast<double>(i) * (48000.0 / (2.0 * kCount));
      s->values[i] = noise(random);
    }
    s->spectrum.frequencies = s->frequencies;
    s->spectrum.values = s->values;
    return s;
  }();
  return *big;
}

// range(0): 0 linear, 1 decibels, 2 decibels on a log frequency axis, 3 zoomed to a tenth.
PlotSettings settingsFor(std::int64_t mode) {
  PlotSettings settings;
  settings.width = 1920;
  settings.height = 1080;
  settings.decibels = mode >= 1;
  settings.logFrequency = mode == 2;
  if (mode == 3) settings.frequencyRange = PlotRange{10000.0, 12400.0};
  return settings;
}

void buildPlotOf2To23(benchmark::State& state) {
  const BigSpectrum& big = bigSpectrum();
  const PlotSettings settings = settingsFor(state.range(0));
  for (auto _ : state) {
    Plot plot = buildPlot(big.spectrum, settings);
    benchmark::DoNotOptimize(plot.curve.data());
  }
}
BENCHMARK(buildPlotOf2To23)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void buildAndWriteSvgOf2To23(benchmark::State& state) {
  const BigSpectrum& big = bigSpectrum();
  const PlotSettings settings = settingsFor(state.range(0));
  for (auto _ : state) {
    const std::string svg = plotSvg(buildPlot(big.spectrum, settings));
    benchmark::DoNotOptimize(svg.data());
  }
}
BENCHMARK(buildAndWriteSvgOf2To23)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelo
