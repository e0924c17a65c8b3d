#pragma once

// The summary file of a run: its rows reach the file in the order of the inputs, each as
// soon as every earlier input's has, so that a campaign of many inputs holds only the rows
// that wait for a slower earlier one. The file is written aside and put in place at the
// end, as every output is.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "output/summary_writer.h"
#include "run/analysis_run.h"

namespace tavelo {

// The layout of the rows of `request`'s estimates: its peaks, its bands, its settings.
SummaryLayout summaryLayout(const AnalysisRequest& request, std::size_t peaks);

// A row that says its input failed, with the failure's messages.
SummaryRow failedRow(const std::string& input, const std::vector<std::string>& messages);

class CampaignSummary {
 public:
  // Opens `path` and writes the description and heading; the message of a failure, or
  // empty.
  std::string open(const std::string& path, const SummaryLayout& layout, std::size_t inputs);
  // The row of input `index` (0 up to the count given to open), from any thread.
  void finished(std::size_t index, SummaryRow row);
  // Puts the file in place; the message of a failure (any earlier write's too), or empty.
  std::string commit();

 private:
  void write(const std::string& text);

  std::mutex mutex_;
  OutputFile file_;
  std::string path_;
  SummaryLayout layout_;
  bool failed_ = false;
  std::vector<std::optional<SummaryRow>> waiting_;
  std::size_t next_ = 0;
};

}  // namespace tavelo
