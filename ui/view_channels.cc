/*
 * Carries a file's channels from the list the user picks from to the figure with one trace for
 * each. readChannelList looks at the head of the file alone to learn its columns;
 * readChannelSamples then reads the chosen ones whole, channelTraces estimates PSD, H1 or
 * coherence from them, and channelsFigure lays the traces out. Samples, names, units and shown
 * flags are parallel vectors with one index per channel, and the reference is such an index, not a
 * column number. Failures travel along as an error text in each result and end as a note in the
 * figure.
 */
#include "ui/view_channels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <span>

#include "base/default_unit.h"
#include "input/text_source.h"
#include "output/analysis_writer.h"
#include "run/analysis_run.h"
#include "run/messages.h"
#include "spectrum/cross_spectral.h"
#include "spectrum/peaks.h"

namespace tavelo::ui {
namespace {

// Peaks marked on each PSD trace, as many as on the loaded column's.
constexpr std::size_t kTracePeaks = 5;

// The name and unit are copied into strings of their own, so the channel can outlive the table.
ViewChannel channelOf(const Table& table, int column) {
  return {column, std::string(columnName(table, column)), std::string(columnUnit(table, column))};
}

// A unit divided by another: 1 for equal units, a compound one in brackets.
std::string ratioUnit(std::string_view over, std::string_view under) {
  // Compared as text only, with no conversion: "g" over "g" is "1", while "m/s" over "V" becomes
  // "(m/s)/V".
  if (over == under) return "1";
  const auto part = [](std::string_view unit) {
    const bool compound = unit.find_first_of("/^* \t") != std::string_view::npos;
    return compound ? "(" + std::string(unit) + ")" : std::string(unit);
  };
  return part(over) + "/" + part(under);
}

// The argument lies between -pi and pi, so the phase is wrapped to -180 to 180 degrees and not
// unwrapped along the frequencies.
double degrees(std::complex<double> value) { return std::arg(value) * (180.0 / std::numbers::pi); }

// The traces' one unit, or none when the channels differ (each name then says its own).
void shareUnit(ViewTraces& traces, const std::vector<std::string>& units) {
  // For an empty list all_of is true without calling the lambda, so emptiness has to be tested
  // before front() is used below.
  const bool same = std::all_of(units.begin(), units.end(), [&](const std::string& u) { return u == units.front(); });
  if (same && !units.empty()) {
    traces.valueUnit = units.front();
    return;
  }
  // Relies on `units` having one entry for each trace, in the same order.
  for (std::size_t i = 0; i < traces.traces.size(); ++i) traces.traces[i].name += " [" + units[i] + "]";
}

}  // namespace

std::string traceName(const ViewChannel& channel) {
  return channel.name.empty() ? "column " + std::to_string(channel.column) : channel.name;
}

// Column 3 named "ax" in g reads "3: ax [g]"; without name and unit it reads "3: column 3".
std::string channelLabel(const ViewChannel& channel) {
  std::string label = std::to_string(channel.column) + ": " + traceName(channel);
  if (!channel.unit.empty()) label += " [" + channel.unit + "]";
  return label;
}

std::vector<ViewChannel> headChannels(std::string_view head) {
  // A head cut inside a line would end in a shorter data line: only whole lines count.
  const std::size_t end = head.find_last_of("\r\n");
  // Not one line end in the head means not one line known to be whole, so no channels are offered.
  if (end == std::string_view::npos) return {};
  TableOptions options;
  options.allColumns = true;
  options.missing = MissingRule::kZero;
  const TableResult read = readTable(head.substr(0, end + 1), options);
  // Header lines without a data line below them give no channels.
  if (read.table.dataLines == 0) return {};
  std::vector<ViewChannel> channels;
  for (int column : channelColumns(read.table)) channels.push_back(channelOf(read.table, column));
  // The list is shown by column number, whatever order channelColumns has.
  std::sort(channels.begin(), channels.end(),
            [](const ViewChannel& a, const ViewChannel& b) { return a.column < b.column; });
  return channels;
}

ViewChannelList readChannelList(const std::string& path) {
  ViewChannelList list;
  try {
    TextSource source;
    TextProblem problem = source.open(path);
    std::string head(kChannelHeadBytes, '\0');
    std::size_t size = 0;
    // A read may bring fewer bytes than asked for, so it is repeated until the buffer is full or a
    // read brings nothing. A failed open skips the loop.
    while (problem.kind == TextProblem::Kind::none && size < head.size()) {
      const std::size_t got = source.read(head.data() + size, head.size() - size);
      if (got == 0) break;
      size += got;
    }
    // A read that fails can also end the loop, so the source is asked before the bytes are used.
    if (source.failed()) problem = source.problem();
    if (problem.kind != TextProblem::Kind::none) {
      list.error = problem.message.empty() ? "Could not open " + path + "." : problem.message;
      return list;
    }
    // Cuts off the zero bytes that the reads did not fill, which would otherwise be parsed as
    // text.
    head.resize(size);
    // A whole file ends its last line, with or without a line end.
    if (size < kChannelHeadBytes) head += '\n';
    list.channels = headChannels(head);
  } catch (const std::bad_alloc&) {
    list.channels.clear();
    list.error = messages::kCouldNotAllocate;
  }
  return list;
}

// Keeps the order of the choice, drops repeats and puts the reference last unless it is shown too:
// shown 3, 1, 3 with reference 2 gives 3, 1, 2. A column is thus read once even when it serves
// both purposes.
std::vector<int> columnsToRead(const ChannelChoice& choice) {
  std::vector<int> columns;
  const auto add = [&columns](int column) {
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
  };
  for (int column : choice.shown) add(column);
  if (choice.reference) add(*choice.reference);
  return columns;
}

// The first column goes into `column` and the others into `moreColumns`: 3, 1, 2 becomes 3 with 1
// and 2 as more. An empty choice returns the default options, which is why readChannelSamples
// turns it away before coming here.
TableOptions channelReading(const ChannelChoice& choice) {
  TableOptions options;
  const std::vector<int> columns = columnsToRead(choice);
  if (columns.empty()) return options;
  options.column.number = columns.front();
  for (std::size_t i = 1; i < columns.size(); ++i) options.moreColumns.push_back(ColumnChoice{columns[i], {}});
  return options;
}

ChannelSamples readChannelSamples(const std::string& path, const ChannelChoice& choice, double frequency) {
  ChannelSamples result;
  result.frequency = frequency;
  if (columnsToRead(choice).empty()) {
    result.error = "No channel is checked";
    return result;
  }
  try {
    AnalysisRequest request;
    request.inputPath = path;
    request.reading = channelReading(choice);
    request.frequency = frequency;
    AnalysisInputResult read = readAnalysisInput(request);
    if (!read.error.empty()) {
      result.error = std::move(read.error);
      return result;
    }
    const Table& table = read.input.table;
    // The columns are taken from the table as read, not from the choice, so that index i means the
    // same channel here and in channelSamples.
    const std::vector<int> columns = channelColumns(table);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      result.channels.push_back(channelOf(table, columns[i]));
      // The span is copied into a vector because the table it looks into ends with this block.
      const std::span<const double> values = channelSamples(table, i);
      result.samples.emplace_back(values.begin(), values.end());
    }
    for (const ViewChannel& channel : result.channels) {
      // A reference that was not checked is read all the same but gets false here, which keeps it
      // out of the traces.
      result.shown.push_back(std::find(choice.shown.begin(), choice.shown.end(), channel.column) != choice.shown.end());
      // The flag for this channel has just been added, so size() - 1 is its index. For channels 3,
      // 1, 2 and reference column 2 the index is 2, after three flags. Without a reference the
      // comparison is false and the index stays unset.
      if (choice.reference == channel.column) result.reference = result.shown.size() - 1;
    }
  } catch (const std::bad_alloc&) {
    // Drops the channels copied so far, so that an error never comes with half a set; the
    // frequency is put back as it was asked for.
    result = {};
    result.frequency = frequency;
    result.error = messages::kCouldNotAllocate;
  }
  return result;
}

// Refuses what cannot be estimated before any transform is made, then runs one multichannel
// estimate and builds the traces from its spectra. A channel's index in `samples` is also its
// index in result.psd and result.csd.
ViewTraces channelTraces(const ChannelSamples& samples, const ViewAnalysis& settings) {
  ViewTraces traces;
  traces.estimate = settings.estimate;
  if (!samples.error.empty()) {
    traces.error = samples.error;
    return traces;
  }
  const bool crossed = settings.estimate == ViewEstimate::h1 || settings.estimate == ViewEstimate::coherence;
  if (settings.estimate != ViewEstimate::analysis && !crossed) {
    traces.error = "Several channels are shown by the analysis estimate";
    return traces;
  }
  if (crossed && !samples.reference) {
    traces.error = "H1 and coherence need a reference channel";
    return traces;
  }
  try {
    std::vector<std::span<const double>> channels;
    // The spans only borrow the samples, which must stay unchanged until the estimate is done.
    for (const std::vector<double>& values : samples.samples) channels.emplace_back(values);
    // For the plain analysis the reference is left out of the call, even when one was chosen,
    // since only H1 and coherence use cross spectra.
    const std::optional<std::size_t> reference = crossed ? samples.reference : std::nullopt;
    if (const std::optional<std::string> refused = checkChannels(channels.size(), reference)) {
      traces.error = *refused;
      return traces;
    }
    const SpectralOptions options = viewSpectralOptions(settings, samples.frequency);
    // A segment of 0 takes the whole record as one periodogram; other lengths are averaged over
    // segments by Welch's method.
    const ChannelsOutcome outcome = settings.segment == 0 ? channelsPeriodogram(channels, reference, options)
                                                          : channelsWelch(channels, reference, options);
    if (!outcome.result) {
      traces.error = outcome.noMemory ? std::string(messages::kCouldNotAllocate) : outcome.error;
      return traces;
    }
    const ChannelsResult& result = *outcome.result;
    // Samples made without the read say nothing of which are shown: all are.
    const auto isShown = [&samples](std::size_t c) { return c >= samples.shown.size() || samples.shown[c]; };
    traces.frequencies = result.common.frequencies;
    std::vector<std::string> units;
    if (!crossed) {
      const bool density = result.common.scaling == Scaling::kDensity;
      traces.valueName = density ? "PSD" : "Power";
      traces.power = true;
      for (std::size_t c = 0; c < channels.size(); ++c) {
        if (!isShown(c)) continue;  // the reference, read for the cross estimates alone
        ViewTrace trace{traceName(samples.channels[c]), result.psd[c], {}, {}};
        for (const Peak& peak : findPeaks(channelSpectrum(result, c), kTracePeaks))
          trace.peaks.push_back({peak.frequency, peak.value});
        traces.traces.push_back(std::move(trace));
        const std::string unit = squaredUnit(unitOrDefault(samples.channels[c].unit));
        // Added in the same pass as its trace, so a skipped channel leaves no gap between `units`
        // and the traces.
        units.push_back(density ? unit + "/Hz" : unit);
      }
    } else {
      const std::size_t x = *reference;
      const ViewChannel& from = samples.channels[x];
      traces.title = (settings.estimate == ViewEstimate::h1 ? "H1 against " : "Coherence against ") + traceName(from);
      traces.valueName = settings.estimate == ViewEstimate::h1 ? "H1" : "Coherence";
      for (std::size_t c = 0; c < channels.size(); ++c) {
        // The reference is left out even when it is checked, as against itself H1 and coherence
        // would be 1 wherever it has power.
        if (c == x || !isShown(c)) continue;
        ViewTrace trace;
        trace.name = traceName(samples.channels[c]);
        if (settings.estimate == ViewEstimate::h1) {
          // H1 is the cross spectrum divided by the reference's own power spectrum, so the
          // reference is the input and channel c the output. That also sets the unit: a channel in
          // g against a reference in N gives g/N.
          const std::vector<std::complex<double>> h1 = transferH1(result.psd[x], result.csd[c]);
          trace.values.reserve(h1.size());
          trace.phase.reserve(h1.size());
          for (const std::complex<double>& value : h1) {
            trace.values.push_back(std::abs(value));
            trace.phase.push_back(degrees(value));
          }
          units.push_back(ratioUnit(unitOrDefault(samples.channels[c].unit), unitOrDefault(from.unit)));
        } else {
          trace.values = coherence(result.psd[x], result.psd[c], result.csd[c]);
          // Coherence is a ratio without dimension, whatever the units of the two channels.
          units.push_back("1");
        }
        traces.traces.push_back(std::move(trace));
      }
    }
    // Comes after the loops because it needs the units of all traces: if they agree the axis
    // carries the unit, if not it is added to each name.
    shareUnit(traces, units);
  } catch (const std::bad_alloc&) {
    // Traces finished before memory ran out are dropped, and with them the estimate set at the
    // top, which falls back to its default.
    traces = {};
    traces.error = messages::kCouldNotAllocate;
  }
  return traces;
}

// H1 has magnitude and phase, so it gets the Bode figure; coherence and the power spectra are
// overlaid curves. An H1 that failed has no curves and goes through the overlaid branch, which
// gives it a figure for the error text.
PlotFigure channelsFigure(const ViewTraces& traces, const PlotSettings& settings) {
  PlotFigure figure;
  if (traces.estimate == ViewEstimate::h1 && traces.error.empty()) {
    BodeTraces bode;
    bode.frequencies = traces.frequencies;
    for (const ViewTrace& trace : traces.traces) bode.traces.push_back({trace.name, trace.values, trace.phase});
    bode.title = traces.title;
    bode.magnitudeName = traces.valueName;
    bode.magnitudeUnit = traces.valueUnit;
    figure = buildBodeFigure(bode, settings);
  } else {
    PlotTraces overlaid;
    overlaid.frequencies = traces.frequencies;
    for (const ViewTrace& trace : traces.traces) overlaid.traces.push_back({trace.name, trace.values, trace.peaks});
    overlaid.title = traces.title;
    overlaid.valueName = traces.valueName;
    overlaid.valueUnit = traces.valueUnit;
    overlaid.power = traces.power;
    figure = traces.estimate == ViewEstimate::coherence ? buildCoherenceFigure(overlaid, settings)
                                                        : buildTracesFigure(overlaid, settings);
  }
  // The note goes on the first panel; the test for panels comes before front(), which needs one to
  // exist.
  if (!traces.error.empty() && !figure.panels.empty()) figure.panels.front().note = traces.error;
  return figure;
}

}  // namespace tavelo::ui
