#pragma once

// The heat map that --plot draws of a spectrogram: time across, frequency up, each
// pixel the largest value of the segments and bins that fall in it, in dB on viridis,
// the range --db-range below the largest value, with a colour bar in the values' unit.
// SVG in every build, PNG in the build with the window.

#include <string>

#include "app/options.h"
#include "run/spectrogram_steps.h"

namespace tavelo {

// The picture's maker for SpectrogramRequest::picture, writing to `path`; unset without
// --plot.
SpectrogramPictureMaker spectrogramPicture(const Options& options, const std::string& path);

}  // namespace tavelo
