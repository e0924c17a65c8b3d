#pragma once

// The summaries of separate runs (the tasks of a job array, each over its share of the
// inputs) joined into one: the first part's description lines and heading row, then
// every part's rows, the parts in the order given and each part's rows in its order. A
// part is only joined when its description and heading are the first part's, so the
// joined table never mixes columns or settings.

#include <string>
#include <vector>

namespace tavelo {

struct MergeOutcome {
  int status = 0;       // 0: MERGED is complete and in place; 1: nothing was written
  std::string message;  // why not, one line; empty on success
};

// Joins `parts` into `merged` (written aside and put in place once complete, as every
// output is): a part that cannot be read, is no summary (no heading row), or whose
// description or columns differ from the first part's fails the merge with its message.
MergeOutcome mergeSummaryFiles(const std::string& merged, const std::vector<std::string>& parts);

}  // namespace tavelo
