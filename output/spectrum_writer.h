#pragma once

#include <span>
#include <string>

#include "base/header_lines.h"
#include "output/output_file.h"
#include "output/number_forms.h"
#include "spectrum/complex.h"

namespace tavelo {

enum class WriteResult {
  ok,
  openFailed,   // "Could not open %s.": no file was created or changed
  writeFailed,  // "Could not write %s.": the earlier file, if any, is intact
};

// What a spectrum file says about its data: the header lines, the column and the
// sampling frequency in effect when the samples were loaded.
struct SpectrumDescription {
  HeaderLines header;
  int column = 0;
  float frequency = 0.0f;
};

// Writes `spectrum` (N values, as the forward transform left them) to `path`: four header
// lines from `description`, then N/2 + 1 lines of six numbers, every line ending in
// CR LF. The file is written aside and renamed over the target once complete; a target
// that is not a regular file is written directly. A path of 300 or more characters is
// never opened.
WriteResult writeSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                          std::span<const Complex> spectrum);
// The same for the file at `path`.
WriteResult writeSpectrum(const std::string& path, const SpectrumDescription& description,
                          std::span<const Complex> spectrum);

// The four header lines of a spectrum file, each ending in CR LF: the title, the sampling
// frequency, the column names (the column's label before each word) and the units.
std::string spectrumHeaderLines(const SpectrumDescription& description);

// Six fields of "%14.5e" and CR LF: what a spectrum line takes.
inline constexpr std::size_t kSpectrumLineLength = 6 * kFloatFieldWidth + 2;

}  // namespace tavelo
