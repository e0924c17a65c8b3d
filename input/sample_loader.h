#pragma once

// The sample set of one column of an input data file: the column's value of every data
// line as (value, 0), padded with (0, 0) to the next power of two.

#include <cstddef>
#include <string>
#include <vector>

#include "base/step_progress.h"
#include "input/input_file.h"
#include "spectrum/complex.h"

namespace tavelo {

// The most samples a set may hold. N, dataPoints and zerosPadded are 32-bit counts, so
// the padded count stays at or below 2^30; tests lower the limit to reach the failure.
struct LoadLimits {
  std::size_t maxSamples = std::size_t{1} << 30;
  // Bytes the loader reads at a time and then parses on all threads, while it reads the
  // next block (so two are held); tests make it small to put line ends, pieces and
  // Ctrl-Z on the seams between blocks and parts. Every block costs two rounds of the
  // worker pool: at 8 MiB a long file takes a quarter of the rounds that 2 MiB took, for
  // less processor time and a lower peak.
  std::size_t readBlock = std::size_t{8} << 20;
  // Where set, loadSamples reports the bytes parsed against the file's size after each
  // block and stops after the block in which it was cancelled (the serial reference reads
  // on); a load cancelled by its end returns an empty set with `stopped` set.
  StepProgress* progress = nullptr;
};

struct SampleSet {
  std::vector<Complex> samples;  // N elements
  int N = 0;
  int dataPoints = 0;   // data lines taken
  int zerosPadded = 0;  // N - dataPoints
};

enum class LoadError {
  none,
  notOpened,    // the file cannot be opened
  columnError,  // a data line has fewer fields than the column
  noMemory,     // the set cannot grow, or would exceed LoadLimits::maxSamples
};

struct LoadResult {
  LoadError error = LoadError::none;
  SampleSet set;         // empty unless error is none and the load was not stopped
  bool stopped = false;  // cancelled through LoadLimits::progress: the set is empty
  bool ok() const { return error == LoadError::none; }
};

// Loads column `column` (counted from 1) of every data line of `file`, read from its start.
//
// loadSamples reads the file in large blocks and parses each block in parts on every
// thread, joined in file order; loadSamplesSerial takes one line after the other with
// LineReader and splitFields. Both give the same results: the serial one is the
// reference. Nothing throws.
LoadResult loadSamples(InputFile& file, int column, const LoadLimits& limits = {});
LoadResult loadSamplesSerial(InputFile& file, int column, const LoadLimits& limits = {});

// The same for the file at `path`.
LoadResult loadSamples(const std::string& path, int column, const LoadLimits& limits = {});
LoadResult loadSamplesSerial(const std::string& path, int column, const LoadLimits& limits = {});

}  // namespace tavelo
