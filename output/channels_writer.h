#pragma once

// The analysis file of several channels: the one-channel file's description and rows,
// with a column group per channel after the frequency, in the channels' order (the
// reference's first when there is one):
//
//   # channel 1: column 2, name force, unit N
//   # channel 2: column 3, name accel, unit m/s^2
//   # reference: channel 1
//   # estimates: psd,h1
//   ...
//   frequency [Hz],psd force [N^2/Hz],psd_db force [dB(N^2/Hz)],psd accel [(m/s^2)^2/Hz],...
//
// Each channel's group: its PSD and the PSD in dB (10 log10), as the one-channel file
// names them with the channel's name (or "column N") after the estimate's name; then,
// for each channel but the reference, against the reference x:
//   csd_mag, csd_phase [deg], csd_re, csd_im   Pxy, in V*A/Hz for x in V and the channel
//                                              in A (V*A for the spectrum scaling)
//   coherence [1]                              |Pxy|^2 / (Pxx Pyy)
//   h1_mag, h1_db, h1_phase [deg]              H1 = Pxy / Pxx, in A/V; dB is 20 log10
//   h2_mag, h2_db, h2_phase [deg]              H2 = Pyy / conj(Pxy)
// as the estimates ask (psd, csd, coherence, h1, h2), with the product written with a
// middle dot and a compound unit bracketed ("N·(m/s^2)/Hz", "(m/s^2)/N"). Phases are
// atan2(imaginary, real) in degrees, from -180 to 180.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/analysis_writer.h"
#include "output/channel_estimates.h"
#include "spectrum/cross_spectral.h"

namespace tavelo {

struct ChannelSource {
  int column = 1;    // counted from 1
  std::string name;  // empty when the file names no columns
  std::string unit;  // empty: "unit"
};

// What the result was computed from: the input as the one-channel file says it (its
// column, name and unit unused), and every channel in the result's order.
struct ChannelsSource {
  AnalysisSource input;
  std::vector<ChannelSource> channels;
  std::optional<std::size_t> reference;  // the reference's index among the channels
  ChannelEstimates estimates;
};

// The channel as headings name it: its name, or "column N".
std::string channelLabel(const ChannelSource& channel);

// Writes the whole file through sink; false when the sink refused a piece or memory ran
// out.
bool writeChannelsAnalysis(const ChannelsSource& source, const ChannelsResult& result, AnalysisFormat format,
                           const TextSink& sink);
// The same as one string.
std::string formatChannelsAnalysis(const ChannelsSource& source, const ChannelsResult& result, AnalysisFormat format);

// The peaks of every channel's PSD, one table per channel in the channels' order: a line
// "# channel<TAB>frequency [Hz]<TAB>value heading<TAB>dB heading", then one line per
// peak, largest first: the channel's label, frequency, value, dB.
std::string formatChannelPeaks(const ChannelsSource& source, const ChannelsResult& result, std::size_t count);

// Units of the cross terms: a*b as "a·b" and a/b, a compound unit bracketed.
std::string productUnit(std::string_view a, std::string_view b);
std::string quotientUnit(std::string_view a, std::string_view b);

}  // namespace tavelo
