#pragma once

// The channels of the spectrum view: the columns of the input file, listed by the names
// and units of its header, of which the user checks those to show and may choose one as
// the reference. The checked channels (and the reference) are read from the file in one
// read by the analysis mode's rules, and each becomes a trace of the chosen estimate: its
// PSD (the periodogram, or Welch's average with a segment length), or against the
// reference its transfer function H1 (a Bode plot: magnitude and phase) or its
// coherence. Toolkit-free: the window runs the read off its own thread and draws the
// traces.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/table_reader.h"
#include "output/plot_figure.h"
#include "ui/analysis_plot.h"

namespace tavelo::ui {

// A column of the input file.
struct ViewChannel {
  int column = 0;    // counted from 1
  std::string name;  // from the file's names; may be empty
  std::string unit;  // from the file's units; may be empty
  bool operator==(const ViewChannel&) const = default;
};

// How the channel list names a channel: "2: strain [um/m]", "3: column 3" without a name.
std::string channelLabel(const ViewChannel& channel);

// How a legend names a channel's trace: its name, or "column N".
std::string traceName(const ViewChannel& channel);

// The bytes of the input read to list its channels: enough for any header and the first
// data lines.
inline constexpr std::size_t kChannelHeadBytes = std::size_t{1} << 18;

// The channels of a text's head (its first lines, cut anywhere): every column of its
// first data line, with the names and units of its header. Empty when the head holds no
// data line.
std::vector<ViewChannel> headChannels(std::string_view head);

struct ViewChannelList {
  std::vector<ViewChannel> channels;
  std::string error;  // why the file could not be looked at; channels then empty
};

// The channels of the file at `path`, from its first kChannelHeadBytes.
ViewChannelList readChannelList(const std::string& path);

// What the view shows: the checked channels in the list's order, and the reference.
struct ChannelChoice {
  std::vector<int> shown;  // columns, counted from 1
  std::optional<int> reference;
  bool operator==(const ChannelChoice&) const = default;
};

// The columns read for a choice, each once: the shown channels in their order, then the
// reference when it is not one of them.
std::vector<int> columnsToRead(const ChannelChoice& choice);

// The reading options that read exactly columnsToRead(choice), the first as `column` and
// the rest as the further columns, by the analysis mode's rules.
TableOptions channelReading(const ChannelChoice& choice);

// The channels read, in columnsToRead's order, at the view's sampling frequency.
struct ChannelSamples {
  std::vector<ViewChannel> channels;
  std::vector<std::vector<double>> samples;  // one per channel, all of the same length
  double frequency = 0.0;
  std::vector<bool> shown;               // per channel: checked (the reference may be read only)
  std::optional<std::size_t> reference;  // index of the reference among the channels
  std::string error;                     // why nothing was read, in the reader's words
};

// Reads the chosen channels of the file at `path` in one read, the names and units from
// its header.
ChannelSamples readChannelSamples(const std::string& path, const ChannelChoice& choice, double frequency);

// One trace: a channel's values at the traces' frequencies.
struct ViewTrace {
  std::string name;             // the legend's, the channel's name
  std::vector<double> values;   // the PSD, |H1| or the coherence
  std::vector<double> phase;    // degrees, (-180, 180]; H1 only
  std::vector<PlotPeak> peaks;  // the PSD's largest, by the peak finder
};

struct ViewTraces {
  ViewEstimate estimate = ViewEstimate::analysis;
  std::vector<double> frequencies;
  // The shown channels in their order: every one for the PSD, all but the reference for
  // H1 and coherence.
  std::vector<ViewTrace> traces;
  std::string valueName;  // "PSD", "Power", "H1", "Coherence"
  std::string valueUnit;  // shared by every trace; empty when they differ (names then carry theirs)
  bool power = false;     // decibels of a power are 10 log10
  std::string title;      // the reference, for H1 and coherence: "H1 against force"
  std::string error;      // why nothing could be computed; the traces are then empty
};

// The traces of `samples` for `settings`: the analysis estimate (window, detrend,
// scaling, segment) of every channel but the reference; with a reference, its H1 or its
// coherence against it (settings.estimate h1 or coherence) from the cross-spectral
// estimates of the same segments. The legacy and accurate estimates are of the loaded
// column alone and give an error here.
ViewTraces channelTraces(const ChannelSamples& samples, const ViewAnalysis& settings);

// The figure of the traces (which it borrows): the PSDs overlaid with a legend, H1 as a
// Bode plot (its magnitude in dB above, its phase below), the coherence on an axis from 0
// to 1; the error said in the plot when there are no traces.
PlotFigure channelsFigure(const ViewTraces& traces, const PlotSettings& settings);

}  // namespace tavelo::ui
