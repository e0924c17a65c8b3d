#pragma once

// The steps of the run chain that a band file and a weighting add: the estimate weighted
// as soon as it is made (so the file, the picture and the peaks all see the weighted
// density), and the band table made from it before the output is opened.

#include <optional>
#include <span>

#include "output/bands_writer.h"
#include "run/step_result.h"
#include "spectrum/spectral_density.h"
#include "spectrum/weighting.h"

namespace tavelo {

struct BandRequest {
  int fraction = 0;                     // 1/N octave; 0: no band file
  std::optional<FrequencyRange> range;  // --band-range
};

// The estimate's values times the weighting's power factor at their frequencies.
void weightEstimate(Weighting weighting, SpectralResult& estimate);

// The density of an estimate: its values, or for the spectrum scaling its values over the
// equivalent noise bandwidth.
std::vector<double> densityOf(const SpectralResult& estimate);

// The band table of the estimate. Refused, with one message, when no band fits between
// the estimate's resolution and half its sampling frequency, or when the band range
// reaches above half the sampling frequency.
StepResult bandTableStep(const BandRequest& request, const SpectralResult& estimate, BandTable& table);

}  // namespace tavelo
