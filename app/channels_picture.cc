/*
 * Draws one figure from the spectra of several channels and writes it as PNG or SVG.
 * channelsPicture packs the options into a callable that takes a result; this calls
 * channelsFigure, which picks a view and hands over to bodeFigure for transfer functions or
 * tracesFigure for the rest. Both fill a Held with computed values, which the traces refer to
 * until the figure is built. The result's arrays are indexed by channel number, while Held follows
 * the drawing order.
 */
#include "app/channels_picture.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "base/default_unit.h"
#include "output/plot_svg.h"
#include "spectrum/peaks.h"
#include "ui/png_pictures.h"

namespace tavelo {
namespace {

PlotSettings settingsOf(const Options& options) {
  PlotSettings settings;
  settings.decibels = options.db;
  settings.logFrequency = options.logFrequency;
  settings.width = options.plotWidth;
  settings.height = options.plotHeight;
  settings.dbRange = options.dbRange;
  // The factor from the options multiplies the scale derived from the picture's size; it does not
  // replace it.
  settings.scale = plotScale(options.plotWidth, options.plotHeight) * options.plotScale;
  settings.showPeaks = options.peaks > 0;
  return settings;
}

std::string unitOf(const ChannelSource& channel) { return unitOrDefault(channel.unit); }

// The angle lies between -180 and 180 and is not unwrapped, so a phase drifting past 180 jumps to
// the other end; i gives 90 and -1 gives 180.
double degrees(std::complex<double> value) {
  return std::atan2(value.imag(), value.real()) * (180.0 / std::numbers::pi);
}

// The values the figure borrows, kept while it is built.
struct Held {
  // Magnitudes in a Bode plot, the drawn quantity otherwise; phases are filled by bodeFigure alone
  // and peaks by tracesFigure alone.
  std::vector<std::vector<double>> values;
  std::vector<std::vector<double>> phases;
  std::vector<std::vector<PlotPeak>> peaks;
};

// The channels compared with the reference: every one but it.
std::vector<std::size_t> comparedChannels(const ChannelsSource& source) {
  std::vector<std::size_t> channels;
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    if (!source.reference || c != *source.reference) channels.push_back(c);
  }
  return channels;
}

// Needs a reference and at least one other channel, which channelsFigure checks beforehand: the
// reference is dereferenced and the first compared channel is read here without a test.
PlotFigure bodeFigure(const ChannelsResult& result, const ChannelsSource& source, const PlotSettings& settings, bool h1,
                      Held& held) {
  const std::size_t x = *source.reference;
  BodeTraces bode;
  bode.frequencies = result.common.frequencies;
  bode.title = source.input.title;
  bode.magnitudeName = h1 ? "H1" : "H2";
  const std::vector<std::size_t> channels = comparedChannels(source);
  // One unit on the axis when every channel has the same, else each its own in the legend.
  std::string unit = quotientUnit(unitOf(source.channels[channels.front()]), unitOf(source.channels[x]));
  bool oneUnit = true;
  for (const std::size_t c : channels) {
    oneUnit = oneUnit && quotientUnit(unitOf(source.channels[c]), unitOf(source.channels[x])) == unit;
  }
  bode.magnitudeUnit = oneUnit ? unit : std::string();
  // Reserved for the whole loop, so that growth does not move the vectors that earlier traces were
  // made from.
  held.values.reserve(channels.size());
  held.phases.reserve(channels.size());
  for (const std::size_t c : channels) {
    // H1 takes the reference's own spectrum and H2 the channel's; both take the cross spectrum
    // stored under that channel.
    const std::vector<std::complex<double>> h =
        h1 ? transferH1(result.psd[x], result.csd[c]) : transferH2(result.psd[c], result.csd[c]);
    std::vector<double>& magnitude = held.values.emplace_back(h.size());
    std::vector<double>& phase = held.phases.emplace_back(h.size());
    for (std::size_t k = 0; k < h.size(); ++k) {
      magnitude[k] = std::abs(h[k]);
      phase[k] = degrees(h[k]);
    }
    std::string name = channelLabel(source.channels[c]);
    if (!oneUnit) name += " [" + quotientUnit(unitOf(source.channels[c]), unitOf(source.channels[x])) + "]";
    bode.traces.push_back({std::move(name), magnitude, phase});
  }
  return buildBodeFigure(bode, settings);
}

// Handles psd, csd and coherence. The units run parallel to the drawn channels and are indexed by
// position i, while source and result are indexed by channel c: with channels 0 to 2 and reference
// 1, a csd view has channel 2 at position 1.
PlotFigure tracesFigure(const ChannelsResult& result, const ChannelsSource& source, const PlotSettings& settings,
                        ChannelsView view, std::size_t peakCount, Held& held) {
  PlotTraces traces;
  traces.frequencies = result.common.frequencies;
  traces.title = source.input.title;
  const bool density = result.common.scaling == Scaling::kDensity;
  std::vector<std::size_t> channels;
  std::vector<std::string> units;
  if (view == ChannelsView::psd) {
    for (std::size_t c = 0; c < source.channels.size(); ++c) {
      channels.push_back(c);
      units.push_back(squaredUnit(unitOf(source.channels[c])) + (density ? "/Hz" : ""));
    }
    traces.valueName = density ? "PSD" : "Power";
    traces.power = true;
  } else {
    channels = comparedChannels(source);
    const std::string reference = unitOf(source.channels[*source.reference]);
    for (const std::size_t c : channels) {
      // Coherence is a ratio without a unit; its empty strings are all equal, so the axis gets no
      // unit and the labels no brackets.
      units.push_back(view == ChannelsView::coherence
                          ? std::string()
                          : productUnit(reference, unitOf(source.channels[c])) + (density ? "/Hz" : ""));
    }
    traces.valueName = view == ChannelsView::coherence ? "Coherence" : "CSD";
    traces.power = true;
  }
  bool oneUnit = true;
  for (const std::string& unit : units) oneUnit = oneUnit && unit == units.front();
  traces.valueUnit = oneUnit ? units.front() : std::string();
  held.values.reserve(channels.size());
  held.peaks.reserve(channels.size());
  // The 0 is a filler for a psd view without a reference, where x is not used.
  const std::size_t x = source.reference.value_or(0);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::size_t c = channels[i];
    std::vector<double>* values = nullptr;
    if (view == ChannelsView::psd) {
      values = &held.values.emplace_back(result.psd[c]);
    } else if (view == ChannelsView::coherence) {
      values = &held.values.emplace_back(coherence(result.psd[x], result.psd[c], result.csd[c]));
    } else {
      values = &held.values.emplace_back(result.csd[c].size());
      for (std::size_t k = 0; k < result.csd[c].size(); ++k) (*values)[k] = std::abs(result.csd[c][k]);
    }
    // Added for every trace, even when it stays empty, so that each trace has its own list.
    std::vector<PlotPeak>& peaks = held.peaks.emplace_back();
    if (view == ChannelsView::psd && peakCount > 0 && settings.showPeaks) {
      for (const Peak& peak : findPeaks(channelSpectrum(result, c), peakCount)) {
        peaks.push_back({peak.frequency, peak.value});
      }
    }
    std::string name = channelLabel(source.channels[c]);
    if (!oneUnit && !units[i].empty()) name += " [" + units[i] + "]";
    traces.traces.push_back({std::move(name), *values, peaks});
  }
  return view == ChannelsView::coherence ? buildCoherenceFigure(traces, settings) : buildTracesFigure(traces, settings);
}

}  // namespace

ChannelsView channelsView(const ChannelEstimates& estimates) {
  if (estimates.h1) return ChannelsView::h1;
  if (estimates.h2) return ChannelsView::h2;
  if (estimates.coherence) return ChannelsView::coherence;
  if (estimates.csd) return ChannelsView::csd;
  return ChannelsView::psd;
}

// The Held ends with this function, so the figure returned must not refer to it.
PlotFigure channelsFigure(const ChannelsResult& result, const ChannelsSource& source, const PlotSettings& settings,
                          std::size_t peaks) {
  Held held;
  ChannelsView view = channelsView(source.estimates);
  // Every estimate against the reference needs one, and a channel to compare with it.
  if (view != ChannelsView::psd && (!source.reference || source.channels.size() < 2)) view = ChannelsView::psd;
  if (view == ChannelsView::h1 || view == ChannelsView::h2) {
    return bodeFigure(result, source, settings, view == ChannelsView::h1, held);
  }
  return tracesFigure(result, source, settings, view, peaks, held);
}

ChannelsPicture channelsPicture(const Options& options) { return channelsPicture(options, options.plotPath); }

// options.plotPath decides whether there is a picture at all, path only where it goes. Settings
// and path are captured by value, so the callable does not need options or path to outlive this
// call.
ChannelsPicture channelsPicture(const Options& options, const std::string& path) {
  if (options.plotPath.empty()) return {};
  return [format = options.plotFormat, path, settings = settingsOf(options),
          peaks = static_cast<std::size_t>(options.peaks)](const ChannelsResult& result, const ChannelsSource& source) {
    const PlotFigure figure = channelsFigure(result, source, settings, peaks);
    const OutputFile::Status status =
        format == PlotFormat::png ? writeFigurePng(path, figure) : writeFigureSvg(path, figure);
    return outputResult(status, path);
  };
}

}  // namespace tavelo
