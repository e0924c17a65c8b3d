/*
 * Takes a snapshot of the session's spectrum for the view, finds its peaks and writes it as CSV.
 * spectrumViewData copies the texts and computes the magnitudes, then has magnitudePeaks mark the
 * largest ones from those copies. The save function it leaves in the data works in two ways: CSV
 * comes from the snapshot alone, while the spectrum file goes back to the session and is refused
 * once that no longer holds the same spectrum.
 */
#include "ui/spectrum_view_data.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "output/output_file.h"
#include "output/spectrum_writer.h"
#include "run/messages.h"
#include "spectrum/peaks.h"

namespace tavelo::ui {
namespace {

// Peaks marked in the view.
constexpr std::size_t kViewPeaks = 5;

// Without a format, to_chars gives the shortest text that reads back to the same double, with a
// point whatever the locale. Such a text has at most 24 characters, so the buffer of 32 cannot run
// out and the result needs no check.
void appendNumber(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// A step runs only while the status is ok, so the message tells of the first one that failed.
std::string writeText(const std::string& path, const std::string& text) {
  OutputFile file;
  OutputFile::Status status = file.open(path);
  if (status == OutputFile::Status::ok) status = file.write(text);
  if (status == OutputFile::Status::ok) status = file.commit();
  return outputMessage(status, path);
}

}  // namespace

std::vector<float> dataPoints(const SampleSet& set) {
  // A negative count becomes 0 before the cast, which would otherwise make it huge; a count beyond
  // the samples stops at their end.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(set.dataPoints, 0)), set.samples.size());
  std::vector<float> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = set.samples[i].real();
  return points;
}

std::vector<PlotPeak> magnitudePeaks(const SpectrumViewData& data, int dataPoints, std::size_t count) {
  // The transform of dataPoints samples zero-padded to N is a boxcar of that length in an
  // nfft of N; the finder works on powers, so the magnitudes go in squared and come out
  // as the square root of the height it finds.
  const std::size_t bins = data.magnitudes.size();
  // With three bins or more, frequencies[1] below exists and nfft is at least 4.
  if (bins < 3 || count == 0) return {};
  SpectralResult result;
  result.frequencies = data.frequencies;
  result.values.resize(bins);
  for (std::size_t r = 0; r < bins; ++r) result.values[r] = data.magnitudes[r] * data.magnitudes[r];
  // A one-sided spectrum of 513 bins comes from 2 * 512 = 1024 points. The bin spacing times that
  // length gives back the sampling frequency: 0.9765625 Hz * 1024 = 1000 Hz.
  result.nfft = 2 * (bins - 1);
  // The segment is the unpadded length, kept between 1 and nfft so that the finder is not given an
  // empty segment or one longer than the transform.
  result.segmentLength = static_cast<std::size_t>(std::clamp(dataPoints, 1, static_cast<int>(result.nfft)));
  result.samplingFrequency = data.frequencies[1] * static_cast<double>(result.nfft);
  result.resolution = data.frequencies[1];
  result.scaling = Scaling::kSpectrum;
  std::vector<PlotPeak> peaks;
  for (const Peak& peak : findPeaks(result, count)) peaks.push_back({peak.frequency, std::sqrt(peak.value)});
  return peaks;
}

PlotSpectrum SpectrumViewData::plotSpectrum() const {
  PlotSpectrum spectrum;
  spectrum.frequencies = frequencies;
  spectrum.values = magnitudes;
  spectrum.title = title;
  spectrum.valueName = label.empty() ? "Magnitude" : label + " magnitude";
  spectrum.valueUnit = unit;
  return spectrum;
}

SpectrumViewData spectrumViewData(const Session& session) {
  SpectrumViewData data;
  const SpectrumDescription& loaded = session.loaded();
  data.inputPath = session.fields().inputPath;
  data.column = loaded.column;
  SpectrumLabels labels = spectrumLabels(loaded);
  data.title = std::move(labels.title);
  data.label = std::move(labels.label);
  data.unit = std::move(labels.unit);

  data.samplingFrequency = loaded.frequency;
  data.description = loaded;

  const std::span<const Complex> spectrum = session.spectrum();
  if (!spectrum.empty()) {
    const std::size_t n = spectrum.size();
    // Only the bins from 0 to half the sampling frequency are kept: 1024 values give 513 bins, the
    // last at index 512.
    const std::size_t bins = n / 2 + 1;
    data.frequencies.resize(bins);
    data.magnitudes.resize(bins);
    const double fs = loaded.frequency;
    for (std::size_t r = 0; r < bins; ++r) {
      data.frequencies[r] = static_cast<double>(r) * fs / static_cast<double>(n);
      data.magnitudes[r] = spectrum[r].magnitude();
    }
    // Must follow the loop above, since the peaks are found from the frequencies and magnitudes
    // just filled in.
    data.peaks = magnitudePeaks(data, session.sampleSet().dataPoints, kViewPeaks);
  }

  // The spectrum file needs the complex values, which only the session holds: it is
  // written while the session still holds the spectrum shown (no load since), as Output
  // Data would write it.
  data.save = [&session](const SpectrumViewData& shown, const std::string& path,
                         SpectrumDataFormat format) -> std::string {
    if (format == SpectrumDataFormat::csv) return writeText(path, spectrumCsv(shown));
    // The state alone is not enough, as another set may have been loaded and transformed since.
    // The magnitudes are therefore made again from the session and compared exactly with those
    // shown.
    if (session.state() != SessionState::spectrumReady || spectrumViewData(session).magnitudes != shown.magnitudes)
      return std::string(messages::kSpectrumNoLongerLoaded);
    return outputMessage(writeSpectrum(path, session.loaded(), session.spectrum()), path);
  };
  return data;
}

std::string spectrumCsv(const SpectrumViewData& data) {
  std::string text = "frequency [Hz],";
  text += data.label.empty() ? "magnitude" : data.label + " magnitude";
  if (!data.unit.empty()) text += " [" + data.unit + "]";
  text += '\n';
  const std::size_t count = std::min(data.frequencies.size(), data.magnitudes.size());
  // Room for 32 characters a row saves most regrowth; it is no limit, and longer rows still fit.
  text.reserve(text.size() + count * 32);
  for (std::size_t i = 0; i < count; ++i) {
    appendNumber(text, data.frequencies[i]);
    text += ',';
    appendNumber(text, data.magnitudes[i]);
    text += '\n';
  }
  return text;
}

}  // namespace tavelo::ui
