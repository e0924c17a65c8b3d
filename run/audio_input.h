#pragma once

// The analysis mode's reading of an audio file (told by its first bytes): its channels
// are the columns 1..N, named ch1...chN; its sampling frequency is the file's; its
// samples are full scale 1 (unit FS), or the request's calibration in its unit per full
// scale. Several channels are decoded in one pass. Welch's average of one channel is fed
// block by block as the file is read, so a recording of any length needs the memory of a
// segment; every other estimate takes the channels whole.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "input/audio_file.h"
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

// Opens the audio input of `request` (from `opened` when inputIsAudio left it open
// there) into `audio` and checks its format against the request: it has channels and a
// sampling frequency, no time column is chosen and a frequency given is the file's.
StepResult openAudio(const AnalysisRequest& request, InputFile& opened, AudioFile& audio);

// What a reading of `total` frames from `audio` (opened from `file` at `path`) came to:
// the decoder's or the file's failure, data cut short of the frames the header gives (a
// stream may end anywhere), or no samples at all; ok otherwise.
StepResult audioReadEnd(const std::string& path, const InputFile& file, const AudioFile& audio, std::size_t total);

// Receives the values of every channel chosen, the first one first, one block of frames
// at a time, in file order.
using AudioBlocks = std::function<void(const std::vector<std::vector<double>>& channels)>;

// Reads the channels `request` chooses (its reading's column, moreColumns or allColumns;
// from `opened` when inputIsAudio left it open there) in one pass over the file: into
// input.table (samples and moreSamples) without `blocks`, else block by block into
// `blocks`, the table then holding the columns and names but no values. The sampling
// frequency is input.frequency before the first block. input.description gets the file's
// format, subtype, channels, duration and full scale.
StepResult readAudioChannels(const AnalysisRequest& request, InputFile& opened, AnalysisInput& input,
                             const AudioBlocks& blocks);

// Reads the audio input of `request`: for Welch's average of one channel, through the
// estimate into `estimate`; else every channel chosen into input.table, as
// readAudioChannels does.
StepResult readAudioInput(const AnalysisRequest& request, InputFile& opened, AnalysisInput& input,
                          std::optional<SpectralResult>& estimate);

}  // namespace tavelo
