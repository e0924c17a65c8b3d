#pragma once

// The campaign summary: one table of many inputs, one row each, in the order of the
// inputs.
//
//   # key: value     the tool, what the columns hold, the settings of every row's estimate
//   input,status,samples,sampling_frequency [Hz],rms,unit,peak1_frequency [Hz],peak1_height,...
//   run1.dat,ok,65536,1000,0.70710678118654757,V,50,0.5,...
//   run2.dat,run2.dat: line 7: 'x' is not a number,,,,,,,...
//
// comma (csv) or tab (tsv) separated, LF line ends, numbers as the analysis file writes
// them (the shortest text that reads back to the same double). A failed input keeps its
// row: its message in the status column, every value empty. A field that holds the
// separator, a quote or a '#' (which a reader that skips comments would take for one) is
// quoted as CSV quotes a field, its quotes doubled; line ends become blanks.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "output/analysis_writer.h"
#include "spectrum/peaks.h"

namespace tavelo {

// What every row shares: the columns and the settings of the estimates.
struct SummaryLayout {
  AnalysisFormat format = AnalysisFormat::kCsv;
  std::size_t peaks = 5;  // peak columns: frequency and height of each
  bool bands = false;     // the total band level column
  Scaling scaling = Scaling::kDensity;
  DescriptionLines settings;  // `# key: value` lines after the columns' description
};

struct SummaryRow {
  std::string input;
  std::string status;  // empty: ok; else the input's failure, and no values
  std::size_t samples = 0;
  double frequency = 0.0;                // Hz
  double rms = 0.0;                      // of the samples as read, in `unit`
  std::string unit;                      // empty: "unit"
  std::vector<Peak> peaks;               // largest first; fewer than the layout's count leave cells empty
  std::optional<double> bandTotalLevel;  // dB, with the layout's bands
};

// The description lines and the heading row.
std::string summaryHead(const SummaryLayout& layout);

// One row, with its line feed.
std::string summaryLine(const SummaryLayout& layout, const SummaryRow& row);

}  // namespace tavelo
