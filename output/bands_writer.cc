/*
 * Writes a table of band powers below the same description that the analysis file has, followed by
 * the band set, the totals and, when asked for, the band range. writeBands builds the whole text
 * in memory and passes it to the sink in one call; formatBands collects that text in a string.
 * Units, levels and number texts come from the analysis writer's helpers, so both files word them
 * alike.
 */
#include "output/bands_writer.h"

#include <cmath>

#include "base/default_unit.h"

namespace tavelo {
namespace {

void key(std::string& out, std::string_view name, std::string_view value) {
  out += "# ";
  out += name;
  out += ": ";
  out += value;
  out += '\n';
}

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

bool writeBands(const AnalysisSource& source, const SpectralResult& result, const BandTable& table,
                AnalysisFormat format, const TextSink& sink) {
  const char separator = format == AnalysisFormat::kCsv ? ',' : '\t';
  const std::string unit = unitOrDefault(oneLine(source.unit));
  // Levels always name a reference here: without one, volts are headed "dB re (1 V)^2".
  // describeAnalysis still gets the source as it was, so its dB reference line appears only for a
  // reference that was set.
  const double reference = source.decibelReference > 0.0 ? source.decibelReference : 1.0;
  const std::string powerUnit = squaredUnit(unit);
  const std::string levelUnit = decibelUnit(reference, unit, true);

  std::string out = describeAnalysis(source, result);
  key(out, "bands", bandFractionName(table.fraction));
  key(out, "band count", std::to_string(table.bands.size()));
  // The total is the plain sum over the listed bands. An empty list gives a power of 0 and a level
  // of -inf.
  double total = 0.0;
  for (const Band& band : table.bands) total += band.power;
  key(out, "total power [" + powerUnit + "]", shortestText(total));
  key(out, "total level [" + levelUnit + "]", shortestText(powerDecibels(total, reference)));
  // The level is taken from the mean square, not from the RMS, since powerDecibels expects a
  // power: a mean square of 4 over a reference of 1 gives an RMS of 2 and a level of about 6.02
  // dB.
  if (table.range) {
    key(out, "band range [Hz]", shortestText(table.range->low) + ":" + shortestText(table.range->high));
    key(out, "band range rms [" + unit + "]", shortestText(std::sqrt(table.rangeMeanSquare)));
    key(out, "band range level [" + levelUnit + "]", shortestText(powerDecibels(table.rangeMeanSquare, reference)));
  }
  for (const std::string_view heading : {"band", "lower [Hz]", "mid-band [Hz]", "nominal [Hz]", "upper [Hz]"}) {
    out += heading;
    out += separator;
  }
  // Only the last two headings contain the unit, which may hold the separator or a quote, so only
  // they need headingField.
  out += headingField("power [" + powerUnit + "]", separator);
  out += separator;
  out += headingField("level [" + levelUnit + "]", separator);
  out += '\n';
  for (const Band& band : table.bands) {
    out += std::to_string(band.index);
    // These values must stay in the order of the headings above: the index first, the level last.
    for (const double value : {band.lower, band.mid, band.nominal, band.upper, band.power}) {
      out += separator;
      out += shortestText(value);
    }
    out += separator;
    out += shortestText(powerDecibels(band.power, reference));
    out += '\n';
  }
  return sink(out);
}

std::string formatBands(const AnalysisSource& source, const SpectralResult& result, const BandTable& table,
                        AnalysisFormat format) {
  std::string text;
  writeBands(source, result, table, format, [&](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace tavelo
