#pragma once

// The picture that --plot asks for of several channels: one figure, the first of these
// that the estimates hold:
// - h1 (else h2): a Bode plot of each channel's transfer function from the reference,
//   magnitude in dB above and phase in degrees below;
// - coherence: each channel's coherence with the reference, on an axis from 0 to 1;
// - csd: each channel's cross spectral density magnitude against the reference;
// - else every channel's PSD (the reference's too), overlaid.
// A legend names the channels.

#include <string>

#include "app/options.h"
#include "output/plot_figure.h"
#include "run/analysis_run.h"

namespace tavelo {

// What a figure of several channels shows, as the list above chooses it.
enum class ChannelsView { psd, csd, coherence, h1, h2 };
ChannelsView channelsView(const ChannelEstimates& estimates);

// The picture of the channels' result, for AnalysisRequest::channelsPicture; unset
// without --plot. It goes to `path`, by default the --plot path.
using ChannelsPicture = std::function<StepResult(const ChannelsResult&, const ChannelsSource&)>;
ChannelsPicture channelsPicture(const Options& options);
ChannelsPicture channelsPicture(const Options& options, const std::string& path);

// The figure itself.
PlotFigure channelsFigure(const ChannelsResult& result, const ChannelsSource& source, const PlotSettings& settings,
                          std::size_t peaks);

}  // namespace tavelo
