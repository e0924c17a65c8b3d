/*
 * Turns loaded samples into a series the spectrum view can draw, with its peaks and axis names.
 * analysisPlotData picks the estimate: analysisSeries runs the periodogram or Welch's average,
 * accurateSeries transforms the zero-padded samples. Both read peak heights off the curve with
 * peaksOnCurve, then drop the low ones with markedPeaks, and keep the full result in a shared
 * pointer for saving. A failure comes back as text in the series' error, with the vectors left
 * empty.
 */
#include "ui/analysis_plot.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

#include "base/default_unit.h"
#include "output/analysis_writer.h"
#include "run/messages.h"
#include "spectrum/accurate_transform.h"
#include "spectrum/complex.h"
#include "spectrum/peaks.h"
#include "ui/spectrum_view_data.h"

namespace tavelo::ui {
namespace {

// As many peaks as the legacy picture marks.
constexpr std::size_t kPlotPeaks = 5;

PlotSeries analysisSeries(std::span<const float> samples, double frequency, const ViewAnalysis& settings,
                          const std::string& unit) {
  PlotSeries series;
  const std::vector<double> values(samples.begin(), samples.end());
  const SpectralOptions options = viewSpectralOptions(settings, frequency);
  const SpectralOutcome outcome = settings.segment == 0 ? periodogram(values.data(), values.size(), options)
                                                        : welch(values.data(), values.size(), options);
  if (!outcome.result) {
    series.error = outcome.noMemory ? std::string(messages::kCouldNotAllocate) : outcome.error;
    return series;
  }
  // The result is shared with the series for saving, so its frequencies and values are copied
  // below rather than moved out.
  auto result = std::make_shared<const SpectralResult>(std::move(*outcome.result));
  std::vector<PlotPeak> found;
  for (const Peak& peak : findPeaks(*result, kPlotPeaks)) found.push_back({peak.frequency, peak.value});
  series.frequencies = result->frequencies;
  series.values = result->values;
  series.peaks = markedPeaks(peaksOnCurve(found, series.frequencies, series.values), true);
  const std::string shownUnit = unitOrDefault(unit);
  const bool density = result->scaling == Scaling::kDensity;
  series.valueName = density ? "PSD" : "Power";
  series.valueUnit = density ? squaredUnit(shownUnit) + "/Hz" : squaredUnit(shownUnit);
  series.power = true;
  series.estimate = std::move(result);
  return series;
}

PlotSeries accurateSeries(std::span<const float> samples, double frequency, const std::string& label,
                          const std::string& unit, std::size_t paddedLength) {
  PlotSeries series;
  // The copy loop below writes one padded element per sample, so a length shorter than the samples
  // would run past the end.
  if (paddedLength < samples.size() || paddedLength < 2) {
    series.error = "no padded set to transform";
    return series;
  }
  std::vector<Complex> padded(paddedLength);
  for (std::size_t i = 0; i < samples.size(); ++i) padded[i] = Complex(samples[i]);
  auto transform = std::make_shared<std::vector<std::complex<double>>>();
  std::vector<std::complex<double>>& spectrum = *transform;
  if (!accurateTransform(padded, spectrum)) {
    series.error = "the accurate transform refused the set";
    return series;
  }
  // Through the view data, so the peaks are found as the legacy spectrum's are.
  SpectrumViewData data;
  // For real input the upper half mirrors the lower, so only the bins from zero to half the
  // sampling frequency are plotted: 8 points at 1000 Hz give 5 bins, 0 to 500 Hz in steps of 125.
  const std::size_t bins = paddedLength / 2 + 1;
  data.frequencies.resize(bins);
  data.magnitudes.resize(bins);
  for (std::size_t r = 0; r < bins; ++r) {
    data.frequencies[r] = static_cast<double>(r) * frequency / static_cast<double>(paddedLength);
    const double re = spectrum[r].real();
    const double im = spectrum[r].imag();
    data.magnitudes[r] = std::sqrt(re * re + im * im);  // as the accurate spectrum file has them
  }
  // The peaks must be taken before the two vectors are moved into the series below. magnitudePeaks
  // gets the count of samples before padding, not paddedLength.
  series.peaks = markedPeaks(peaksOnCurve(magnitudePeaks(data, static_cast<int>(samples.size()), kPlotPeaks),
                                          data.frequencies, data.magnitudes),
                             false);
  series.frequencies = std::move(data.frequencies);
  series.values = std::move(data.magnitudes);
  series.valueName = label.empty() ? "Accurate magnitude" : label + " accurate magnitude";
  series.valueUnit = unit;
  series.transform = std::move(transform);
  return series;
}

}  // namespace

ViewEstimate defaultEstimate(std::size_t paddedLength) {
  return paddedLength > kLongestTrueLegacy ? ViewEstimate::accurate : ViewEstimate::legacy;
}

WindowSpec defaultWindow(std::size_t segment) {
  return segment == 0 ? periodogramDefaults().window : welchDefaults(segment).window;
}

// The cut is a ratio of the largest value: with a largest of 2.0 it lies at 0.002 for magnitudes
// and at 0.000002 for powers. An empty input gives an empty result, and a negative value is never
// marked because largest starts at zero.
std::vector<PlotPeak> markedPeaks(std::span<const PlotPeak> peaks, bool power) {
  double largest = 0.0;
  for (const PlotPeak& peak : peaks) largest = std::max(largest, peak.value);
  const double lowest = largest * std::pow(10.0, -kMarkedRange / (power ? 10.0 : 20.0));
  std::vector<PlotPeak> marked;
  for (const PlotPeak& peak : peaks) {
    if (peak.value >= lowest) marked.push_back(peak);
  }
  return marked;
}

std::vector<PlotPeak> peaksOnCurve(std::span<const PlotPeak> peaks, std::span<const double> frequencies,
                                   std::span<const double> values) {
  std::vector<PlotPeak> onCurve(peaks.begin(), peaks.end());
  const std::size_t count = std::min(frequencies.size(), values.size());
  if (count == 0) return onCurve;
  for (PlotPeak& peak : onCurve) {
    // The binary search needs frequencies in ascending order; r is the first bin at or above the
    // peak.
    const auto above =
        std::lower_bound(frequencies.begin(), frequencies.begin() + static_cast<std::ptrdiff_t>(count), peak.frequency);
    const auto r = static_cast<std::size_t>(above - frequencies.begin());
    if (r >= count) {
      peak.value = values[count - 1];
    } else if (r == 0 || frequencies[r] == peak.frequency) {
      peak.value = values[r];
    } else {
      // Here the peak lies strictly between two bins, so the divisor is not zero. With bins at 10
      // and 20 holding 4 and 8, a peak at 12.5 gets t = 0.25 and height 5.
      const double t = (peak.frequency - frequencies[r - 1]) / (frequencies[r] - frequencies[r - 1]);
      peak.value = values[r - 1] + t * (values[r] - values[r - 1]);
    }
  }
  return onCurve;
}

SpectralOptions viewSpectralOptions(const ViewAnalysis& settings, double frequency) {
  // The segment alone chooses the defaults; the window they bring is then replaced by the one in
  // the settings, so a new segment does not change the window by itself.
  SpectralOptions options = settings.segment == 0 ? periodogramDefaults() : welchDefaults(settings.segment);
  options.samplingFrequency = frequency;
  options.window = settings.window;
  options.detrend = settings.detrend;
  options.scaling = settings.scaling;
  return options;
}

PlotSeries analysisPlotData(std::span<const float> samples, double frequency, const ViewAnalysis& settings,
                            const std::string& label, const std::string& unit, std::size_t paddedLength) {
  switch (settings.estimate) {
    case ViewEstimate::legacy: break;
    case ViewEstimate::analysis: return analysisSeries(samples, frequency, settings, unit);
    case ViewEstimate::accurate: return accurateSeries(samples, frequency, label, unit, paddedLength);
    case ViewEstimate::h1:
    case ViewEstimate::coherence: {
      PlotSeries series;
      series.error = "H1 and coherence need a reference channel";
      return series;
    }
  }
  return {};
}

}  // namespace tavelo::ui
