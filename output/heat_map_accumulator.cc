/*
 * Reduces a stream of spectra of any length to a fixed grid of cells that hold maxima. The
 * constructors go through init(), which fixes the frequency range and assigns bins to rows. add()
 * gathers maxima per bin for the current column in pending_, and flush() folds them into the cells
 * when the column changes. When the grid is full, mergeColumns() joins neighbouring columns and
 * doubles the segments per column. cell() and largest() include the pending maxima, so they can be
 * read between calls of add() without a flush.
 */
#include "output/heat_map_accumulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "output/plot_figure.h"

namespace tavelo {
namespace {

// The margins around the cells: the frequency labels and title on the left, the colour
// bar with its labels and title on the right, the title above, the time labels and
// title below. They grow with the picture as a figure's do.
constexpr double kLeftMargin = 84.0;
constexpr double kRightMargin = 128.0;
constexpr double kTopMargin = 34.0;
constexpr double kBottomMargin = 48.0;

// Marks a cell without a value; being below every finite number, it drops out of std::max by
// itself.
constexpr float kNone = -std::numeric_limits<float>::infinity();

bool usable(double f, bool logarithmic) { return std::isfinite(f) && (!logarithmic || f > 0.0); }

// The frequency at a fraction of the way up the rows.
double frequencyAt(const PlotRange& range, bool logarithmic, double fraction) {
  // On a logarithmic axis the exponent is interpolated: halfway between 10 and 1000 is 100, not
  // 505.
  if (!logarithmic) return range.low + (range.high - range.low) * fraction;
  return std::pow(10.0, std::log10(range.low) + (std::log10(range.high) - std::log10(range.low)) * fraction);
}

float asCell(double value) {
  // A finite double beyond float's range is held at float's largest value, so no cell becomes
  // infinite by the conversion.
  return static_cast<float>(std::clamp(value, -static_cast<double>(std::numeric_limits<float>::max()),
                                       static_cast<double>(std::numeric_limits<float>::max())));
}

}  // namespace

PlotRect heatMapArea(int width, int height) {
  const double scale = figureScale(width, height);
  const double left = std::round(kLeftMargin * scale);
  const double top = std::round(kTopMargin * scale);
  // Whole pixels, and at least one however small the picture. At scale 1 a width of 800 leaves 800
  // - 84 - 128 = 588.
  const double w = std::floor(std::max(width - left - std::round(kRightMargin * scale), 1.0));
  const double h = std::floor(std::max(height - top - std::round(kBottomMargin * scale), 1.0));
  return {left, top, w, h};
}

HeatMapAccumulator::HeatMapAccumulator(const HeatMapSettings& settings, std::span<const double> frequencies)
    : settings_(settings), largest_(kNone) {
  init(frequencies);
}

HeatMapAccumulator::HeatMapAccumulator(const HeatMapSettings& settings, std::size_t nfft, double fs)
    : settings_(settings), largest_(kNone) {
  // The bins from zero to half the sampling rate: nfft 8 and fs 1000 give five, 0 to 500 in steps
  // of 125.
  std::vector<double> frequencies(nfft / 2 + 1);
  for (std::size_t k = 0; k < frequencies.size(); ++k)
    frequencies[k] = static_cast<double>(k) * fs / static_cast<double>(nfft);
  init(frequencies);
}

void HeatMapAccumulator::init(std::span<const double> frequencies) {
  settings_.width = std::max(settings_.width, 1);
  settings_.height = std::max(settings_.height, 1);
  area_ = heatMapArea(settings_.width, settings_.height);
  capacity_ = std::max(static_cast<int>(area_.width), 1);
  rows_ = std::max(static_cast<int>(area_.height), 1);
  bins_ = frequencies.size();
  const bool logarithmic = settings_.logFrequency;

  // Step 1: the frequencies shown, the usable bins' span unless chosen.
  std::size_t first = 0;
  while (first < frequencies.size() && !usable(frequencies[first], logarithmic)) ++first;
  std::size_t last = frequencies.size();
  while (last > first && !usable(frequencies[last - 1], logarithmic)) --last;
  PlotRange range = first < last ? PlotRange{frequencies[first], frequencies[last - 1]} : PlotRange{1.0, 10.0};
  if (settings_.frequencyRange && std::isfinite(settings_.frequencyRange->low) &&
      std::isfinite(settings_.frequencyRange->high)) {
    range = *settings_.frequencyRange;
    if (range.low > range.high) std::swap(range.low, range.high);
    // A logarithmic axis cannot start at or below zero, so the first usable bin replaces such a
    // low end, and a high end not above it moves a decade up. With that bin at 1, a chosen -5 to
    // 0.5 becomes 1 to 10.
    if (logarithmic && !(range.low > 0.0)) range.low = first < last ? frequencies[first] : 1.0;
    if (logarithmic && !(range.high > range.low)) range.high = range.low * 10.0;
  }
  if (!(range.high > range.low)) {
    // One bin (or one frequency chosen): room around it.
    const double v = range.low;
    range = logarithmic ? PlotRange{v / std::sqrt(10.0), v * std::sqrt(10.0)}
            : v == 0.0  ? PlotRange{0.0, 1.0}
                        : PlotRange{v - std::abs(v) * 0.1, v + std::abs(v) * 0.1};
  }
  frequencies_ = range;

  // Step 2: the bins of each row, by its edges; a row between bins takes the nearest one
  // to its centre, if its centre lies among the bins at all.
  rowFirst_.assign(static_cast<std::size_t>(rows_), 0);
  rowEnd_.assign(static_cast<std::size_t>(rows_), 0);
  // b only moves forward from row to row, which relies on the frequencies being in ascending
  // order.
  std::size_t b = first;
  for (int r = 0; r < rows_; ++r) {
    const double low = frequencyAt(range, logarithmic, static_cast<double>(r) / rows_);
    const double high = frequencyAt(range, logarithmic, static_cast<double>(r + 1) / rows_);
    while (b < last && frequencies[b] < low) ++b;
    // A row takes the bins from its low edge up to, but without, its high edge; the top row
    // includes its high edge, or a bin exactly at the end of the range would be lost.
    std::size_t e = b;
    while (e < last && (frequencies[e] < high || (r == rows_ - 1 && frequencies[e] <= high))) ++e;
    if (e > b) {
      rowFirst_[static_cast<std::size_t>(r)] = b;
      rowEnd_[static_cast<std::size_t>(r)] = e;
      continue;
    }
    const double centre = frequencyAt(range, logarithmic, (r + 0.5) / rows_);
    // Rows left here keep an empty bin range, so their cells stay at kNone.
    if (first == last || centre < frequencies[first] || centre > frequencies[last - 1]) continue;
    // b is the first bin at or above the row, so the nearest is b or the one below it.
    std::size_t nearest = std::min(b, last - 1);
    if (nearest > first) {
      const auto distance = [&](std::size_t k) {
        return logarithmic ? std::abs(std::log(frequencies[k] / centre)) : std::abs(frequencies[k] - centre);
      };
      // On a tie the lower bin wins. On a logarithmic axis the distance is a ratio, so that
      // nearest means nearest as drawn.
      if (distance(nearest - 1) <= distance(nearest)) --nearest;
    }
    rowFirst_[static_cast<std::size_t>(r)] = nearest;
    rowEnd_[static_cast<std::size_t>(r)] = nearest + 1;
  }

  for (int r = 0; r < rows_; ++r) {
    const std::size_t from = rowFirst_[static_cast<std::size_t>(r)];
    const std::size_t to = rowEnd_[static_cast<std::size_t>(r)];
    if (to == from) continue;
    // Adjacent rows showing the same bins form one group, so that flush() and largest() search
    // those bins once instead of once per row.
    if (!groups_.empty() && groups_.back().endRow == r && groups_.back().firstBin == from &&
        groups_.back().endBin == to)
      ++groups_.back().endRow;
    else
      groups_.push_back({from, to, r, r + 1});
  }
  pending_.assign(bins_, -std::numeric_limits<double>::infinity());

  // Step 3: the cells, and the segments per column when their number is known.
  cells_.assign(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(rows_), kNone);
  const std::size_t columns = static_cast<std::size_t>(capacity_);
  // Division rounded up: 1000 expected segments over 588 columns give 2 per column. An unknown
  // number, 0, gives 1 and leaves the rest to merging.
  perColumn_ = std::max<std::size_t>(1, (settings_.expectedSegments + columns - 1) / columns);
}

int HeatMapAccumulator::columns() const {
  if (segments_ == 0) return 0;
  // A partly filled column counts: 5 segments at 2 per column make 3.
  return static_cast<int>((segments_ - 1) / perColumn_ + 1);
}

float HeatMapAccumulator::cell(int column, int row) const {
  if (column < 0 || column >= capacity_ || row < 0 || row >= rows_) return kNone;
  const std::size_t r = static_cast<std::size_t>(row);
  const float stored = cells_[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows_) + r];
  // Only the column being gathered has maxima outside cells_; its stored value still counts, as a
  // merge can leave earlier segments there.
  if (static_cast<std::size_t>(column) != pendingColumn_) return stored;
  const double pending = pendingOf(rowFirst_[r], rowEnd_[r]);
  return pending == -std::numeric_limits<double>::infinity() ? stored : std::max(stored, asCell(pending));
}

float HeatMapAccumulator::largest() const {
  // largest_ covers flushed columns only, so the pending maxima are added here. Bins that no row
  // shows do not count.
  if (pendingColumn_ == kNoColumn) return largest_;
  float high = largest_;
  for (const RowGroup& g : groups_) {
    const double pending = pendingOf(g.firstBin, g.endBin);
    if (pending != -std::numeric_limits<double>::infinity()) high = std::max(high, asCell(pending));
  }
  return high;
}

double HeatMapAccumulator::pendingOf(std::size_t first, std::size_t end) const {
  double high = -std::numeric_limits<double>::infinity();
  for (std::size_t k = first; k < end; ++k) high = std::max(high, pending_[k]);
  return high;
}

void HeatMapAccumulator::flush() {
  if (pendingColumn_ == kNoColumn) return;
  float* cells = cells_.data() + pendingColumn_ * static_cast<std::size_t>(rows_);
  for (const RowGroup& g : groups_) {
    const double high = pendingOf(g.firstBin, g.endBin);
    if (high == -std::numeric_limits<double>::infinity()) continue;
    const float v = asCell(high);
    // The maximum, not a plain store: with 5 columns full at 1 segment each, merging leaves old
    // column 4 alone in column 2, and the sixth segment (5 / 2 = 2) joins it there.
    for (int r = g.firstRow; r < g.endRow; ++r) cells[r] = std::max(cells[r], v);
    largest_ = std::max(largest_, v);
  }
  std::fill(pending_.begin(), pending_.end(), -std::numeric_limits<double>::infinity());
  pendingColumn_ = kNoColumn;
}

// Halves the columns in place, going upwards: column j reads 2j and 2j + 1, which are never behind
// it, so nothing is overwritten before it is read. Pending maxima must be flushed first, since
// their column number belongs to the old division.
void HeatMapAccumulator::mergeColumns() {
  const std::size_t rows = static_cast<std::size_t>(rows_);
  const std::size_t columns = static_cast<std::size_t>(capacity_);
  for (std::size_t j = 0; j < columns; ++j) {
    float* target = cells_.data() + j * rows;
    const std::size_t a = 2 * j;
    if (a >= columns) {
      std::fill(target, target + rows, kNone);
      continue;
    }
    const float* left = cells_.data() + a * rows;
    const float* right = a + 1 < columns ? cells_.data() + (a + 1) * rows : nullptr;
    for (std::size_t r = 0; r < rows; ++r) target[r] = right ? std::max(left[r], right[r]) : left[r];
  }
  perColumn_ *= 2;
}

void HeatMapAccumulator::add(double time, std::span<const double> values) {
  if (segments_ == 0) firstTime_ = time;
  lastTime_ = time;
  std::size_t column = segments_ / perColumn_;
  if (column >= static_cast<std::size_t>(capacity_)) {
    flush();
    mergeColumns();
    // One doubling is enough: the grid first overflows when segments_ equals capacity_ times
    // perColumn_, so the new column is capacity_ / 2.
    column = segments_ / perColumn_;
  }
  if (column != pendingColumn_) {
    flush();
    pendingColumn_ = column;
  }
  ++segments_;
  // Values beyond the known bins are ignored, and bins missing from a short span keep their
  // maxima.
  const std::size_t count = std::min(values.size(), bins_);
  double* pending = pending_.data();
  for (std::size_t k = 0; k < count; ++k) {
    // A comparison that is false for NaN leaves it out, as the bound leaves out infinity.
    const double v = values[k];
    if (v > pending[k] && v <= std::numeric_limits<double>::max()) pending[k] = v;
  }
}

}  // namespace tavelo
