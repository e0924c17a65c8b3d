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
//
// At the edges: near 0 Hz and Nyquist (within the main lobe and the fit's neighbours)
// the tone's mirrored image, the negative frequency folded back, adds to the bins with a
// phase of its own, and the fit includes it (see fitWithImage). A tone that the fit puts
// within a quarter of the segment's bin of 0 Hz (or of an even nfft's Nyquist) is that
// edge's own component: its frequency is the edge's and its height the edge bin's own
// value, undoubled. A maximum on the DC or Nyquist bin is taken as it stands.
//
// Maxima closer than the window's main-lobe half width (the first minimum of K, in bins
// of nfft: the window's own half width times nfft / segment) are one peak, the largest;
// with a detrend, maxima within that width of 0 Hz are what the detrend left of the mean
// and the slope, and no peak. Maxima below 1e-24 of the largest value are rounding.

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
// neighbour, so a plateau is one maximum), taken by their bin's value and listed by
// their estimated value, largest first.
std::vector<Peak> findPeaks(const SpectralResult& result, std::size_t count);

// K(nu) / K(0) for the result's window, segment length and nfft, nu in bins of nfft.
double windowKernel(const SpectralResult& result, double nu);

}  // namespace tavelo
