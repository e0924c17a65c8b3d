#pragma once

// The cells of a heat map, filled while a time-frequency estimate streams: one value per
// pixel of the picture's area, never per segment, so its memory is bounded by the
// picture whatever the length of the record.
//
// add() takes one spectrum per segment, in time order. Each cell keeps the largest value
// of the segments and frequency bins that fall in it, so a short event or a narrow line
// never disappears however many segments or bins share a pixel. The pixel columns hold
// `segmentsPerColumn` consecutive segments each. When the number of segments is not
// known in advance (standard input), that is 1 at first; when the segments outgrow the
// columns, neighbouring columns are merged by their maximum and the segments per column
// doubled, so the columns in use stay between half the area's width and its width. With
// `expectedSegments` given it is the smallest count that fits them all, and only more
// segments than expected merge.
//
// Rows run upwards from the lowest frequency shown, linearly or logarithmically in
// frequency; a row takes the largest of the bins whose frequency lies in it, or, where
// bins are sparser than rows, the bin nearest its centre.
//
// The cells hold floats (rounding keeps the order, so the largest stays the largest);
// values beyond a float's range are held at its largest. Standard library only. The
// constructor allocates the cells (width x height of the area, four bytes each) and a
// value per bin, and may throw std::bad_alloc; nothing else allocates or throws. Not
// safe to use from two threads at once.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "output/plot_model.h"

namespace tavelo {

struct HeatMapSettings {
  int width = 1200;  // pixels of the whole picture; the area is what the margins leave
  int height = 700;
  bool logFrequency = false;
  std::optional<PlotRange> frequencyRange;  // empty: every bin (above 0 Hz when logarithmic)
  std::size_t expectedSegments = 0;         // 0: not known
};

// The area of the cells inside a heat map picture of that size: what buildHeatMap lays
// out, so the accumulator's cells are its pixels.
PlotRect heatMapArea(int width, int height);

class HeatMapAccumulator {
 public:
  // The bins' frequencies, ascending and finite.
  HeatMapAccumulator(const HeatMapSettings& settings, std::span<const double> frequencies);
  // The one-sided bins of an nfft-point transform at fs: k fs / nfft for k = 0 .. nfft/2.
  HeatMapAccumulator(const HeatMapSettings& settings, std::size_t nfft, double fs);

  // One segment's spectrum at its time (seconds, ascending from call to call), a value
  // per bin; values that are not finite are left out.
  void add(double time, std::span<const double> values);

  const HeatMapSettings& settings() const { return settings_; }
  PlotRect area() const { return area_; }
  int capacity() const { return capacity_; }  // the area's width: columns never exceed it
  int rows() const { return rows_; }
  int columns() const;  // in use: ceil(segments / segmentsPerColumn)
  std::size_t segments() const { return segments_; }
  std::size_t segmentsPerColumn() const { return perColumn_; }

  // The frequencies of the rows' lower edge (row 0) and upper edge (the last row).
  PlotRange frequencyRange() const { return frequencies_; }
  bool logFrequency() const { return settings_.logFrequency; }
  // The first and last segment's times.
  double firstTime() const { return firstTime_; }
  double lastTime() const { return lastTime_; }

  // A cell's value: column from the left, row 0 at the bottom; -infinity when no value
  // fell into it.
  float cell(int column, int row) const;
  // The largest value of all cells; -infinity when there is none.
  float largest() const;

 private:
  // Consecutive rows that take the same bins, [firstBin, endBin) to [firstRow, endRow).
  struct RowGroup {
    std::size_t firstBin = 0;
    std::size_t endBin = 0;
    int firstRow = 0;
    int endRow = 0;
  };

  void init(std::span<const double> frequencies);
  void mergeColumns();
  // Moves the pending column's per-bin values into its cells.
  void flush();
  // The largest pending value of bins [first, end), or -infinity.
  double pendingOf(std::size_t first, std::size_t end) const;

  HeatMapSettings settings_;
  PlotRect area_;
  int capacity_ = 1;
  int rows_ = 1;
  PlotRange frequencies_;
  std::vector<std::size_t> rowFirst_;  // row r takes bins [rowFirst_[r], rowEnd_[r])
  std::vector<std::size_t> rowEnd_;
  std::vector<RowGroup> groups_;
  // The column being filled keeps the largest value of each bin first, and maps them to
  // its rows once the next column begins: one pass over the rows per column, not per
  // segment.
  std::vector<double> pending_;
  std::size_t pendingColumn_ = kNoColumn;
  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
  std::size_t bins_ = 0;
  std::vector<float> cells_;  // capacity_ columns of rows_ values, column by column
  std::size_t segments_ = 0;
  std::size_t perColumn_ = 1;
  double firstTime_ = 0.0;
  double lastTime_ = 0.0;
  float largest_;
};

}  // namespace tavelo
