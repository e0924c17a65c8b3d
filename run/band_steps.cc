/*
 * Turns a finished estimate into the values a band table needs. Weighting changes the estimate's
 * values in place, so it has to come before bandTableStep for the bands to include it, and a
 * second call would weight them again. The band step works on a density, converting a spectrum
 * first, and reports refusals and lack of memory as a StepResult.
 */
#include "run/band_steps.h"

#include <new>

#include "output/analysis_writer.h"

namespace tavelo {

void weightEstimate(Weighting weighting, SpectralResult& estimate) {
  applyWeighting(weighting, estimate.frequencies, estimate.values);
}

std::vector<double> densityOf(const SpectralResult& estimate) {
  std::vector<double> density = estimate.values;
  // With a noise bandwidth of 1.5 Hz, a spectrum value of 3.0 becomes a density of 2.0.
  if (estimate.scaling == Scaling::kSpectrum) {
    // A spectrum is the density times the window's equivalent noise bandwidth.
    for (double& value : density) value /= estimate.noiseBandwidth;
  }
  return density;
}

StepResult bandTableStep(const BandRequest& request, const SpectralResult& estimate, BandTable& table) {
  const double nyquist = estimate.samplingFrequency / 2.0;
  try {
    // A density is used as it stands; a spectrum needs a converted copy.
    std::vector<double> converted;
    if (estimate.scaling == Scaling::kSpectrum) converted = densityOf(estimate);
    // The span only views the values, so the converted copy is declared outside the branch to
    // outlive both uses below.
    const std::span<const double> density = estimate.scaling == Scaling::kSpectrum
                                                ? std::span<const double>(converted)
                                                : std::span<const double>(estimate.values);
    table.fraction = request.fraction;
    table.bands = bandPowers(request.fraction, density, estimate.resolution, estimate.samplingFrequency);
    if (table.bands.empty()) {
      return StepResult::describedBy(
          "--bands: no " + bandFractionName(request.fraction) + " band lies between the frequency resolution (" +
          shortestText(estimate.resolution) +
          " Hz, fs/nfft) and half the sampling "
          "frequency (" +
          shortestText(nyquist) + " Hz); a longer record, --segment or --nfft gives a finer resolution");
    }
    table.range = request.range;
    if (request.range) {
      // At 1000 Hz sampling the limit is 500: a range ending at exactly 500 passes, one ending at
      // 501 is refused, with the table's bands already filled.
      if (request.range->high > nyquist) {
        return StepResult::describedBy("--band-range=" + shortestText(request.range->low) + ":" +
                                       shortestText(request.range->high) +
                                       " reaches above half the sampling frequency (" + shortestText(nyquist) + " Hz)");
      }
      table.rangeMeanSquare = integrateDensity(density, estimate.resolution, request.range->low, request.range->high);
    }
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  return {};
}

}  // namespace tavelo
