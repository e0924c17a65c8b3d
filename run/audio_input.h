#pragma once

// The analysis mode's reading of an audio file (told by its first bytes): its channels
// are the columns 1..N, named ch1...chN; its sampling frequency is the file's; its
// samples are full scale 1 (unit FS), or the request's calibration in its unit per full
// scale. Welch's average is fed block by block as the file is read, so a recording of any
// length needs the memory of a segment; every other estimate takes the channel whole.

#include <optional>
#include <string>

#include "input/input_file.h"
#include "run/analysis_run.h"
#include "run/step_result.h"
#include "spectrum/spectral_density.h"

namespace tavelo {

// Whether the input (a path, "-" for standard input) begins as an audio file. A regular
// file is looked at and closed; a stream (standard input, a pipe, a FIFO) is left open in
// `opened`, which keeps its first bytes, so that whatever reads it next starts at its
// first byte. False when it cannot be opened (the reading that follows reports that).
bool inputIsAudio(const std::string& path, InputFile& opened);

// Reads the audio input of `request` (from `opened` when inputIsAudio left it open there):
// the channel into input.table.samples, or, for Welch's average, through
// the estimate into `estimate`. input.description gets the file's format, subtype,
// channels, duration and full scale.
StepResult readAudioInput(const AnalysisRequest& request, InputFile& opened, AnalysisInput& input,
                          std::optional<SpectralResult>& estimate);

}  // namespace tavelo
