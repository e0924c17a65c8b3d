#pragma once

#include <string>

#include "app/run_settings.h"
#include "output/number_forms.h"

namespace tavelo {

enum class WriteResult {
  ok,
  openFailed,   // "Could not open %s.": no file was created or changed
  writeFailed,  // "Could not write %s.": the earlier file, if any, is intact
};

// Writes the spectrum in settings.samples (N values, as the transform left them) to
// settings.outputPath: four header lines describing the loaded data, then N/2 + 1 lines
// of six numbers, every line ending in CR LF. The file is written aside and renamed over
// the target once complete; a target that is not a regular file is written directly.
WriteResult writeSpectrum(const RunSettings& settings);

// The four header lines of a spectrum file, each ending in CR LF: the title, the sampling
// frequency, the column names (the column's label before each word) and the units.
std::string spectrumHeaderLines(const LoadedHeader& header);

// Six fields of "%14.5e" and CR LF: what a spectrum line takes.
inline constexpr std::size_t kSpectrumLineLength = 6 * kFloatFieldWidth + 2;

}  // namespace tavelo
