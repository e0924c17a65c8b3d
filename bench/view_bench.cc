// The spectrum view while an estimate of a long record is made: how long a change of the
// analysis bar holds the window's thread (the event loop is blocked only that long), and
// how long until the new curve is shown. 2^22 samples; the offscreen platform.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <random>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include "ui/qt/spectrum_view.h"

namespace tavelo::ui {
namespace {

std::shared_ptr<SpectrumViewData> longRecord() {
  constexpr std::size_t kCount = std::size_t{1} << 22;
  auto data = std::make_shared<SpectrumViewData>();
  data->inputPath = "long.dat";
  data->samplingFrequency = 25600.0;
  data->samples.resize(kCount);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (float& sample : data->samples) sample = noise(random);
  data->frequencies.resize(kCount / 2 + 1);
  data->magnitudes.assign(kCount / 2 + 1, 0.0);
  for (std::size_t r = 0; r < data->frequencies.size(); ++r)
    data->frequencies[r] = static_cast<double>(r) * data->samplingFrequency / kCount;
  return data;
}

void settle(const SpectrumView& view) {
  while (view.reading()) QApplication::processEvents(QEventLoop::AllEvents, 1);
}

// range(0): 0 the periodogram, else Welch's segment length. Iteration time: the window's
// thread in the change; "shown_ms": until the curve is there.
void changeOfEstimateOf2To22(benchmark::State& state) {
  SpectrumView view(nullptr);
  view.setSpectrum(longRecord());
  view.show();
  settle(view);
  view.estimateBox()->setCurrentIndex(view.estimateBox()->findData(static_cast<int>(ViewEstimate::analysis)));
  settle(view);
  const int segment = static_cast<int>(state.range(0));
  double shown = 0.0;
  for (auto _ : state) {
    // Alternate the detrend so each iteration is a real change.
    QComboBox* detrend = view.detrendBox();
    QElapsedTimer clock;
    clock.start();
    view.segmentBox()->setValue(segment);
    detrend->setCurrentIndex((detrend->currentIndex() + 1) % detrend->count());
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    settle(view);
    shown += static_cast<double>(clock.nsecsElapsed()) * 1e-6;
  }
  state.counters["shown_ms"] = shown / static_cast<double>(state.iterations());
}
BENCHMARK(changeOfEstimateOf2To22)->Arg(0)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tavelo::ui

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
