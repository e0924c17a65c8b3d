#pragma once

// The band file: the power of a density in each fractional-octave band, as an analysis
// file with a row per band.
//
//   # key: value           the analysis file's description of the input and the estimate,
//   # weighting: A         then the weighting, the band set, the total and the band range
//   ...
//   band,lower [Hz],mid-band [Hz],nominal [Hz],upper [Hz],power [Pa^2],level [dB re (2e-05 Pa)^2]
//   -10,89.125093813374548,100,100,112.20184543019634,0.0031,39.88
//
// `band` is the band's index (spectrum/bands.h), the level 10 log10(power / X^2) for the
// dB reference X (1 unless one is given). The total is over every band listed; the band
// range's RMS is the square root of the density's integral between its two frequencies.

#include <optional>
#include <string>
#include <vector>

#include "output/analysis_writer.h"
#include "spectrum/bands.h"

namespace tavelo {

// F1:F2 in hertz, 0 <= F1 < F2.
struct FrequencyRange {
  double low = 0.0;
  double high = 0.0;
  friend bool operator==(const FrequencyRange&, const FrequencyRange&) = default;
};

// What the band file lists.
struct BandTable {
  int fraction = 3;  // 1/N octave
  std::vector<Band> bands;
  std::optional<FrequencyRange> range;  // the band range, when asked for
  double rangeMeanSquare = 0.0;         // the density's integral over it, unit^2
};

// Writes the whole file through sink; false when the sink refused a piece.
bool writeBands(const AnalysisSource& source, const SpectralResult& result, const BandTable& table,
                AnalysisFormat format, const TextSink& sink);
// The same as one string.
std::string formatBands(const AnalysisSource& source, const SpectralResult& result, const BandTable& table,
                        AnalysisFormat format);

}  // namespace tavelo
