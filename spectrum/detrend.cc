#include "spectrum/detrend.h"

#include "spectrum/for_chunks.h"
#include "spectrum/pairwise_sum_threads.h"

namespace tavelo {

std::optional<Detrend> parseDetrend(std::string_view text) {
  if (text == "none") return Detrend::kNone;
  if (text == "constant") return Detrend::kConstant;
  if (text == "linear") return Detrend::kLinear;
  return std::nullopt;
}

const char* detrendName(Detrend detrend) {
  switch (detrend) {
    case Detrend::kNone: return "none";
    case Detrend::kConstant: return "constant";
    case Detrend::kLinear: return "linear";
  }
  return "none";
}

void detrend(double* values, std::size_t count, Detrend detrend) {
  if (detrend == Detrend::kNone || count == 0) return;
  // A long record's passes run on the worker threads, with the same sums and steps.
  const double mean = pairwiseSumOnThreads(values, count) / double(count);
  if (detrend == Detrend::kConstant) {
    forChunks(count, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) values[i] -= mean;
    });
    return;
  }
  // The line through the centre of the points: the slope is the covariance of index and
  // value over the index's sum of squares, n (n^2 - 1) / 12, and the line passes through
  // the mean at the central index, so the fit stays exact to rounding for long segments.
  const double centre = (double(count) - 1.0) / 2.0;
  const double covariance =
      pairwiseSumOnThreads(0, count, [&](std::size_t i) { return (double(i) - centre) * (values[i] - mean); });
  const double n = double(count);
  const double spread = n * (n * n - 1.0) / 12.0;
  const double slope = spread > 0.0 ? covariance / spread : 0.0;
  forChunks(count, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) values[i] -= mean + slope * (double(i) - centre);
  });
}

}  // namespace tavelo
