// The spectrum view's redraw with Qt: the Plot of 2^23 bins built and painted into a
// 1920 x 1080 image, as the view paints its widget, and into a 2400 x 1400 picture. Runs on the offscreen platform.

#include <cstddef>
#include <cstdlib>
#include <random>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "output/plot_model.h"
#include "ui/qt/plot_png.h"

namespace tavelo {
namespace {

void buildAndPaintOf2To23(benchmark::State& state) {
  constexpr std::size_t kCount = std::size_t{1} << 23;
  std::vector<double> frequencies(kCount), values(kCount);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> noise(1e-6, 1.0);
  for (std::size_t i = 0; i < kCount; ++i) {
    frequencies[i] = static_cast<double>(i) * (48000.0 / (2.0 * kCount));
    values[i] = noise(random);
  }
  PlotSpectrum spectrum;
  spectrum.frequencies = frequencies;
  spectrum.values = values;
  PlotSettings settings;
  // 1920 x 1080 with the window's one-pixel lines, or a print picture of 2400 x 1400 whose
  // lines are two pixels wide.
  const bool print = state.range(2) != 0;
  settings.width = print ? 2400 : 1920;
  settings.height = print ? 1400 : 1080;
  settings.scale = print ? 0.0 : 1.0;
  settings.decibels = state.range(0) != 0;
  const bool paintOnly = state.range(1) != 0;
  const Plot built = buildPlot(spectrum, settings);
  for (auto _ : state) {
    const QImage image = ui::plotImage(paintOnly ? built : buildPlot(spectrum, settings));
    benchmark::DoNotOptimize(image.constBits());
  }
}
// range(0): linear or decibels; range(1): build and paint, or paint a built plot only;
// range(2): the window's size, or the print picture's.
BENCHMARK(buildAndPaintOf2To23)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelo

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
