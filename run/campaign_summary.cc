/*
 * Builds the summary table of a run whose inputs may finish in any order. Each finished row is
 * parked in a slot by its input's index, and rows are written from the front as soon as no gap
 * precedes them. A failure to write is remembered rather than reported at once, and stops the file
 * from being committed. Only finished takes the mutex, so open must return before the first row
 * arrives and commit must wait for the last.
 */
#include "run/campaign_summary.h"

#include <new>
#include <utility>

#include "run/messages.h"
#include "run/step_result.h"
#include "spectrum/bands.h"
#include "spectrum/detrend.h"
#include "spectrum/window.h"

namespace tavelo {

SummaryLayout summaryLayout(const AnalysisRequest& request, std::size_t peaks) {
  const SpectralOptions& s = request.spectral;
  SummaryLayout layout;
  layout.format = request.format;
  layout.peaks = peaks;
  layout.bands = request.bands.fraction != 0;
  layout.scaling = s.scaling;
  DescriptionLines& d = layout.settings;
  d.emplace_back("method", request.welch ? "welch" : "periodogram");
  d.emplace_back("window", windowName(s.window.kind));
  d.emplace_back("window parameter", windowHasParameter(s.window.kind) ? shortestText(s.window.parameter) : "none");
  d.emplace_back("detrend", detrendName(s.detrend));
  d.emplace_back("scaling", scalingName(s.scaling));
  d.emplace_back("segment length", request.welch ? std::to_string(s.segment) : "the record");
  if (request.welch) {
    d.emplace_back("overlap", s.overlap ? std::to_string(*s.overlap) : "half the segment");
    d.emplace_back("averaging", averageName(s.average));
  }
  d.emplace_back("transform length", s.nfft != 0 ? std::to_string(s.nfft) : "the segment's length");
  // A band table without a weighting chosen still states one, Z.
  if (request.weighting || layout.bands)
    d.emplace_back("weighting", weightingName(request.weighting.value_or(Weighting::kZ)));
  if (layout.bands) d.emplace_back("bands", bandFractionName(request.bands.fraction));
  if (request.decibelReference > 0.0) d.emplace_back("dB reference", shortestText(request.decibelReference));
  return layout;
}

SummaryRow failedRow(const std::string& input, const std::vector<std::string>& messages) {
  SummaryRow row;
  row.input = input;
  for (const std::string& message : messages) {
    // Messages "a" and "b" give the status "a; b"; an empty list gives "failed".
    if (!row.status.empty()) row.status += "; ";
    row.status += message;
  }
  if (row.status.empty()) row.status = "failed";
  return row;
}

std::string CampaignSummary::open(const std::string& path, const SummaryLayout& layout, std::size_t inputs) {
  path_ = path;
  layout_ = layout;
  // One empty slot per input; finished indexes them unchecked, so its index must be below this
  // count.
  waiting_.resize(inputs);
  if (const StepResult refused = outputResult(file_.open(path), path); !refused.ok()) {
    const std::vector<std::string> texts = messageTexts(refused);
    return texts.empty() ? messages::couldNotWrite(path) : texts.front();
  }
  write(summaryHead(layout_));
  return failed_ ? messages::couldNotWrite(path) : std::string();
}

void CampaignSummary::write(const std::string& text) {
  // After the first failure later text is dropped, and the flag is never cleared.
  if (!failed_ && file_.write(text) != OutputFile::Status::ok) failed_ = true;
}

void CampaignSummary::finished(std::size_t index, SummaryRow row) {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    waiting_[index] = std::move(row);
    // If input 2 of three finishes first it waits; input 0 is then written at once, and input 1
    // releases both itself and 2. Resetting a slot frees the written row.
    for (; next_ < waiting_.size() && waiting_[next_]; ++next_) {
      write(summaryLine(layout_, *waiting_[next_]));
      waiting_[next_].reset();
    }
  } catch (const std::bad_alloc&) {
    // A row that cannot be written leaves the table incomplete: the file is not put in place.
    failed_ = true;
  }
}

std::string CampaignSummary::commit() {
  // A count short of the slots means some input never delivered its row, so the incomplete table
  // is refused.
  if (failed_ || next_ != waiting_.size()) return messages::couldNotWrite(path_);
  if (const StepResult failed = outputResult(file_.commit(), path_); !failed.ok()) {
    const std::vector<std::string> texts = messageTexts(failed);
    return texts.empty() ? messages::couldNotWrite(path_) : texts.front();
  }
  return {};
}

}  // namespace tavelo
