#pragma once

// The spectrogram's analysis file, in long form: one row per time and frequency, the form
// that data-frame and plotting tools read directly.
//
//   # key: value           the analysis file's description of the source and the run
//   time [s],frequency [Hz],psd [V^2/Hz],psd_db [dB(V^2/Hz)]
//   0.128,0,1.5e-05,-48.239087409443187
//   0.128,3.90625,...
//   ...
//   # segments: 37449      what only the end of the record tells
//   # samples used: 8388480
//
// The rows run segment after segment, each segment's bins from 0 Hz to fs/2. The
// magnitude mode's columns are "magnitude [V/sqrt(Hz)]" and "magnitude_db
// [dB(V/sqrt(Hz))]" (20 log10 of the value), "magnitude [V]" with the spectrum scaling.
// The source's dB reference X makes every dB of the value over X (a power over X^2), and
// its weighting and reference are described as in every analysis file.
// The description states everything known before the first sample, so the rows can be
// written as the record streams in; the number of segments and of samples used come
// last, as comment lines, since a stream tells them only at its end. Numbers are the
// shortest texts that read back to the same double, as in every analysis file; csv or
// tsv, LF line ends.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "output/analysis_writer.h"
#include "spectrum/spectrogram.h"

namespace tavelo {

// The unit of the values: V^2/Hz, V^2, V/sqrt(Hz) or V for the data's unit V.
std::string spectrogramUnit(SpectrogramMode mode, Scaling scaling, std::string_view unit);
// The value columns' headings for the mode and scaling.
std::string spectrogramValueHeading(SpectrogramMode mode, Scaling scaling, std::string_view unit);
// With a dB reference X above 0: "psd_db [dB re (X V)^2/Hz]", "magnitude_db [dB re X V/sqrt(Hz)]".
std::string spectrogramDecibelHeading(SpectrogramMode mode, Scaling scaling, std::string_view unit,
                                      double reference = 0.0);

// Writes the file piece by piece as the segments arrive: the description and the heading
// row, every batch's rows, then the end lines. A batch's rows are formatted in blocks on
// the worker threads and handed to the sink in order; the blocks' memory is a batch's
// text, kept from batch to batch. Every call returns false once the
// sink refused a piece (or a block could not be formatted) and writes nothing more.
class SpectrogramWriter {
 public:
  // May throw std::bad_alloc.
  SpectrogramWriter(const SpectrogramLayout& layout, AnalysisFormat format, TextSink sink);

  bool writeHeader(const AnalysisSource& source);
  // A batch's rows, in parts of whole segments on the worker threads.
  bool writeBatch(const SpectrogramBatch& batch);
  // Part `index` of the `parts` parts of a batch, as the stream's part sink hands them on:
  // called for every part of a batch, on several threads at once, each part once; each
  // part is written as soon as the parts before it are. Then endBatch(), once every part
  // of the batch is in, says whether everything was written.
  void writePart(const SpectrogramBatch& part, std::size_t index, std::size_t parts);
  bool endBatch();
  bool writeEnd(std::size_t segments, std::size_t samplesUsed);

 private:
  char* formatRows(char* out, std::size_t firstRow, std::size_t endRow, const SpectrogramBatch& batch) const;

  const SpectrogramLayout& layout_;
  char separator_;
  bool power_;
  double reference_ = 0.0;  // the source's dB reference
  TextSink sink_;
  bool failed_ = false;
  // Every bin's frequency text, one after the other, and where each ends.
  std::string frequencyTexts_;
  std::vector<std::size_t> frequencyEnds_;
  // The text of a batch's parts, kept from batch to batch, and the writing's state; the
  // mutex guards all of it while the parts of a batch are written.
  std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> capacities_;
  std::vector<char*> ends_;
  std::size_t next_ = 0;  // the first part of the batch not yet written
  bool writing_ = false;  // a thread is writing the parts from next_ on
};

// The whole file of a spectrogram held in memory, row after row on the calling thread,
// each number through shortestText: the plain reference of the streamed file.
std::string formatSpectrogram(const AnalysisSource& source, const SpectrogramResult& result, AnalysisFormat format);

}  // namespace tavelo
