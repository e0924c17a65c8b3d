#pragma once

// What the spectrum view's "Save data" writes: the curve shown, in the file its kind
// has. The analysis estimate goes into the analysis file (CSV, or TSV for a name ending
// in .tsv), as the command line writes it; the accurate transform into the spectrum
// file's layout by the accurate writer; the legacy spectrum into the spectrum file the
// data's own `save` writes. Asked for CSV, the legacy and accurate magnitudes go into a
// frequency, magnitude table. Toolkit-free.

#include <string>

#include "output/analysis_writer.h"
#include "ui/analysis_plot.h"
#include "ui/spectrum_view_data.h"

namespace tavelo::ui {

// What the analysis file says of the data's source: its file, column, name, unit and
// title, as the command line reads them from a text file.
AnalysisSource viewAnalysisSource(const SpectrumViewData& data);

// Writes the curve of `estimate` (`series` unless it is the legacy spectrum, made from
// `data`) to `path`; returns the message to show, empty on success.
std::string saveShownData(const SpectrumViewData& data, ViewEstimate estimate, const PlotSeries& series,
                          const std::string& path, SpectrumDataFormat format);

}  // namespace tavelo::ui
