#pragma once

// The largest local maxima of a one-sided spectrum, placed between bins by the window's
// own spectral kernel.
//
// A tone at nu0 = k + delta bins leaves value_j proportional to K(j - nu0), where
// K(nu) = |sum_n w_n exp(-2 pi i nu n / nfft)|^2 is the window's power response. The
// offset delta is the one whose kernel best explains the bins one and two kernel widths
// (the zero-padding factor, at least one bin) either side of the largest bin k, compared
// as amplitude ratios to it: a coarse search over the range the tone can lie in, then
// golden sections. The height is the value the bin would have with the tone on it:
// value_k * K(0) / K(delta). With the spectrum scaling that is the tone's power A^2 / 2;
// with the density scaling the density's peak for a tone on a bin.
// DC and Nyquist are taken as they stand.

#include <cstddef>
#include <vector>

#include "spectrum/spectral_density.h"

namespace tavelo {

struct Peak {
  double frequency = 0.0;  // Hz
  double value = 0.0;      // in the result's own unit
  std::size_t bin = 0;     // the largest bin of the peak
};

// The `count` largest local maxima (a bin above its left and not below its right
// neighbour), largest estimated value first.
std::vector<Peak> findPeaks(const SpectralResult& result, std::size_t count);

// K(nu) / K(0) for the result's window, segment length and nfft, nu in bins of nfft.
double windowKernel(const SpectralResult& result, double nu);

}  // namespace tavelo
