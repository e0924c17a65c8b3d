#pragma once

// The legacy spectrum file: four header lines, then N/2 + 1 lines of six numbers, every
// line ending in CR LF. One writer serves the legacy transform and the accurate one; each
// gives its own line formatter.

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/header_lines.h"
#include "output/line_blocks.h"
#include "output/number_forms.h"
#include "output/output_file.h"
#include "spectrum/complex.h"

namespace tavelo {

// What a spectrum file says about its data: the header lines, the column and the
// sampling frequency in effect when the samples were loaded.
struct SpectrumDescription {
  SpectrumDescription(HeaderLines lines = {}, int loadedColumn = 0, float loadedFrequency = 0.0f)
      : header(std::move(lines)), column(loadedColumn), frequency(loadedFrequency) {}

  HeaderLines header;
  int column = 0;
  float frequency = 0.0f;
  // The column's name and unit as a table read by the analysis rules gives them (a
  // quoted name may hold blanks or commas): set, they are used as they are; unset, they
  // are picked from the header's names and units texts by the legacy field rules.
  std::optional<std::string> name;
  std::optional<std::string> unit;
};

// The title, the column's label and its unit that a spectrum file and the spectrum view
// show: the header's title or "Fast Fourier Transform", the label empty and the unit
// empty when there is none; title and unit cut to 99 characters.
struct SpectrumLabels {
  std::string title;
  std::string label;
  std::string unit;
};
SpectrumLabels spectrumLabels(const SpectrumDescription& description);

// The four header lines of a spectrum file, each ending in CR LF: the title, the sampling
// frequency, the column names (the column's label before each word) and the units.
std::string spectrumHeaderLines(const SpectrumDescription& description);

// Six fields of "%14.5e" and CR LF: what a spectrum line takes.
inline constexpr std::size_t kSpectrumLineLength = 6 * kFloatFieldWidth + 2;

// Writes the header lines of `description`, then spectrum lines 0 .. lineCount - 1 made by
// `format` (at most kSpectrumLineLength characters each), formatted in blocks on every
// thread. The file is written aside and renamed over the target once complete; a target
// that is not a regular file is written directly. A path of 300 or more characters is
// never opened.
OutputFile::Status writeSpectrumFile(const OutputTarget& target, const SpectrumDescription& description, int lineCount,
                                     const LineFormatter& format);

// The legacy transform's file: `spectrum` holds N values, as the forward transform left
// them, and gives lines 0 .. N/2 (none when it is empty).
OutputFile::Status writeSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                                 std::span<const Complex> spectrum);
// The same for the file at `path`.
OutputFile::Status writeSpectrum(const std::string& path, const SpectrumDescription& description,
                                 std::span<const Complex> spectrum);

}  // namespace tavelo
