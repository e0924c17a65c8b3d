#pragma once

// What the spectrum view shows of the dialog's last computed spectrum: a copy of the
// magnitudes with their frequencies and the header texts of the loaded data, so the view
// keeps showing it while the dialog loads the next set. Toolkit-free.

#include <functional>
#include <string>
#include <vector>

#include "output/plot_model.h"
#include "output/spectrum_writer.h"
#include "run/session.h"

namespace tavelo::ui {

enum class SpectrumDataFormat { legacy, csv };

struct SpectrumViewData {
  std::string inputPath;            // the view's title names its file
  int column = 0;                   // the loaded column, counted from 1; 0: unknown
  std::string title;                // the file's title line, or the spectrum file's default
  std::string label;                // the column's name, may be empty
  std::string unit;                 // the column's unit, empty when the file names none
  std::vector<double> frequencies;  // indices 0 to N/2, r * fs / N
  std::vector<double> magnitudes;
  std::vector<PlotPeak> peaks;  // the largest few, by the peak finder
  // The loaded data points before padding, and the load's sampling frequency: what the
  // view's other estimates are made from. Empty when whoever made the data kept none.
  std::vector<float> samples;
  double samplingFrequency = 0.0;
  // The loaded set's header and column, for the files written of the other estimates.
  SpectrumDescription description;
  // Writes `shown` (this data) to a file; returns the message to show, empty on success.
  // Set by whoever made the data; unset, saving is not offered.
  std::function<std::string(const SpectrumViewData& shown, const std::string& path, SpectrumDataFormat format)> save;

  // The plot's view of it (borrowing the vectors).
  PlotSpectrum plotSpectrum() const;
};

// The data of the session's spectrum (empty unless it is ready), with `save` writing CSV
// from the data, and the spectrum file from the session while it still holds this
// spectrum (`session` must outlive the data).
SpectrumViewData spectrumViewData(const Session& session);

// The data points of a loaded (not yet transformed) set: the real parts of its first
// dataPoints samples.
std::vector<float> dataPoints(const SampleSet& set);

// The `count` largest peaks of a magnitude spectrum of `dataPoints` samples zero-padded
// to 2 (bins - 1), found by the peak finder, with their magnitudes.
std::vector<PlotPeak> magnitudePeaks(const SpectrumViewData& data, int dataPoints, std::size_t count);

// frequency and magnitude as CSV: a header row with the units, then one row per bin, the
// shortest texts that read back to the same doubles, LF line ends.
std::string spectrumCsv(const SpectrumViewData& data);

}  // namespace tavelo::ui
