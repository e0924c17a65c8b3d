// The spectrum view's redraw with Qt: the Plot of 2^23 bins built and painted into a
// 1920 x 1080 image, as the view paints its widget, and into a 2400 x 1400 picture; and the
// dialog's preview of 2^24 samples drawn into its plot box. Runs on the offscreen platform.

#include <cstddef>
#include <cstdlib>
#include <random>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "output/plot_model.h"
#include "spectrum/complex.h"
#include "ui/preview_points.h"
#include "ui/qt/plot_box.h"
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

// The preview of a spectrum of 2^24 samples: 2^23 points, one lineTo each, into a plot
// box of 300 x 200 pixels, so nearly every segment runs within one pixel column. Each
// iteration clears the box, draws the polyline and takes the image, as the dialog's repaint
// shows it.
void previewOf2To24(benchmark::State& state) {
  constexpr int kSamples = 1 << 24;
  std::vector<Complex> spectrum(kSamples);
  std::mt19937_64 random(11);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (Complex& value : spectrum) value = Complex(noise(random), noise(random));
  QWidget parent;
  ui::PlotBox box(QRect(0, 0, 302, 202), &parent);
  // range(0): gathered columns, or the painter for every line.
  box.setLineDrawing(state.range(0) == 0 ? ui::PlotBox::LineDrawing::columns : ui::PlotBox::LineDrawing::eachLine);
  const std::vector<ui::PreviewPoint> points = ui::previewPoints(spectrum.data(), kSamples, 300, 200);
  box.setPen({255, 0, 0});
  for (auto _ : state) {
    box.clear();
    box.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) box.lineTo(points[i].x, points[i].y);
    benchmark::DoNotOptimize(box.image().constBits());
  }
}
BENCHMARK(previewOf2To24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelo

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
