#pragma once

// The rows of the window's two lists: the column names of the input file (list 7) and
// the statistics of the loaded samples (list 14).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "input/sample_loader.h"
#include "spectrum/statistics.h"

namespace tavelo::ui {

// At most this many column names are listed, numbered from 1.
inline constexpr int kMaxListedColumns = 100;

// A float as the window prints it with "%g": widened to double, in the general form.
std::string generalText(float value);

// " %2d %s" for each of the first 100 fields of `namesText`, split at tab, comma and
// blank like every header line.
std::vector<std::string> columnRows(std::string_view namesText);

// The seven rows of the statistics list: three counts, an empty row, average, standard
// deviation and variance in the general form.
std::array<std::string, 7> statisticsRows(const SampleSet& set, const Statistics& statistics);

}  // namespace tavelo::ui
