// The spectrum plot of 2^23 bins (a 2^24-point transform's half): building the Plot (one
// pass over the visible bins), and drawing it as SVG. The goal: opening the view and
// every redraw well under 100 ms, with peaks and their labels too. Beside it the pictures of several traces (8 channels
// of 2^20 bins) and the heat map of a spectrogram of 2^23 samples: feeding its accumulator every segment, which must
// stay small beside computing the segments' spectra, and building and writing the picture.

#include <cstddef>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "output/heat_map.h"
#include "output/heat_map_accumulator.h"
#include "output/plot_figure.h"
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

// The same plot with 20 peaks marked, at 1200 x 700 and at 4000 x 2500: what placing
// their labels (and raising the axis above them) adds to the build.
void buildPlotWithPeaksOf2To23(benchmark::State& state) {
  const BigSpectrum& big = bigSpectrum();
  PlotSettings settings = settingsFor(1);
  settings.width = state.range(0) != 0 ? 4000 : 1200;
  settings.height = state.range(0) != 0 ? 2500 : 700;
  std::vector<PlotPeak> peaks;
  for (int k = 0; k < 20; ++k) {
    const std::size_t bin = (static_cast<std::size_t>(k) * 397 + 11) * 1000;
    peaks.push_back({big.frequencies[bin], big.values[bin]});
  }
  for (auto _ : state) {
    Plot plot = buildPlot(big.spectrum, settings, peaks);
    benchmark::DoNotOptimize(plot.peaks.data());
  }
}
BENCHMARK(buildPlotWithPeaksOf2To23)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Eight channels of 2^20 bins, overlaid: building the figure and writing its SVG.
struct EightChannels {
  std::vector<double> frequencies;
  std::vector<std::vector<double>> values;
  PlotTraces traces;
};

const EightChannels& eightChannels() {
  static const EightChannels* eight = [] {
    auto* e = new EightChannels;
    constexpr std::size_t kCount = std::size_t{1} << 20;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> noise(1e-6, 1.0);
    for (std::size_t i = 0; i < kCount; ++i) e->frequencies.push_back(static_cast<double>(i) * 0.5);
    e->values.assign(8, std::vector<double>(kCount));
    for (auto& channel : e->values)
      for (double& v : channel) v = noise(random);
    e->traces.frequencies = e->frequencies;
    for (std::size_t c = 0; c < 8; ++c)
      e->traces.traces.push_back({"channel " + std::to_string(c + 1), e->values[c], {}});
    return e;
  }();
  return *eight;
}

void buildFigureOf8Channels(benchmark::State& state) {
  const EightChannels& eight = eightChannels();
  PlotSettings settings = settingsFor(1);
  for (auto _ : state) {
    const std::string svg = figureSvg(buildTracesFigure(eight.traces, settings));
    benchmark::DoNotOptimize(svg.data());
  }
}
BENCHMARK(buildFigureOf8Channels)->Unit(benchmark::kMillisecond);

// The segments of a spectrogram of 2^23 samples: segment 256 with the default overlap of
// 32 (a step of 224), or segment 4096 with half overlap; each segment's spectrum given.
struct Segments {
  std::size_t nfft;
  std::size_t count;
  std::vector<double> spectrum;
};

Segments segmentsOf(std::int64_t mode) {
  Segments s;
  s.nfft = mode == 0 ? 256 : 4096;
  const std::size_t step = mode == 0 ? 224 : 2048;
  s.count = ((std::size_t{1} << 23) - s.nfft) / step + 1;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> noise(1e-6, 1.0);
  s.spectrum.resize(s.nfft / 2 + 1);
  for (double& v : s.spectrum) v = noise(random);
  return s;
}

void accumulateHeatMapOf2To23(benchmark::State& state) {
  const Segments segments = segmentsOf(state.range(0));
  HeatMapSettings settings;
  settings.logFrequency = state.range(1) == 1;
  for (auto _ : state) {
    HeatMapAccumulator cells(settings, segments.nfft, 48000.0);
    for (std::size_t s = 0; s < segments.count; ++s) cells.add(static_cast<double>(s), segments.spectrum);
    benchmark::DoNotOptimize(cells.largest());
  }
  state.counters["segments"] = static_cast<double>(segments.count);
}
BENCHMARK(accumulateHeatMapOf2To23)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void buildAndWriteHeatMapSvg(benchmark::State& state) {
  const Segments segments = segmentsOf(0);
  HeatMapAccumulator cells(HeatMapSettings{}, segments.nfft, 48000.0);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> noise(1e-6, 1.0);
  std::vector<double> spectrum = segments.spectrum;
  for (std::size_t s = 0; s < 2000; ++s) {
    for (double& v : spectrum) v = noise(random);
    cells.add(static_cast<double>(s), spectrum);
  }
  for (auto _ : state) {
    const std::string svg = heatMapSvg(buildHeatMap(cells, HeatMapLabels{}));
    benchmark::DoNotOptimize(svg.data());
    state.counters["bytes"] = static_cast<double>(svg.size());
  }
}
BENCHMARK(buildAndWriteHeatMapSvg)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelo
