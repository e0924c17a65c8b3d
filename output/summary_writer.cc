/*
 * Builds the text of a summary table, a head and then one line per input, and returns it to the
 * caller as strings. Both parts take the separator, the number of peak columns and the band column
 * from the layout, so a table needs the same layout for its head and its rows. Inputs, messages
 * and values pass through one quoting helper, which keeps each row on a single line.
 */
#include "output/summary_writer.h"

#include <string_view>

#include "base/default_unit.h"

namespace tavelo {
namespace {

char separatorOf(AnalysisFormat format) { return format == AnalysisFormat::kCsv ? ',' : '\t'; }

// A text as one field: line ends made blanks, quoted where a reader would split it or take
// it for a comment.
void appendField(std::string& out, std::string_view text, char separator) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Only the separator in use counts: "a,b" is quoted in a csv table and left bare in a tsv one.
  const bool quoted = line.find(separator) != std::string::npos || line.find('"') != std::string::npos ||
                      line.find('#') != std::string::npos;
  if (!quoted) {
    out += line;
    return;
  }
  out += '"';
  for (const char c : line) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string summaryHead(const SummaryLayout& layout) {
  const char separator = separatorOf(layout.format);
  const bool density = layout.scaling == Scaling::kDensity;
  std::string out;
  appendKey(out, "tool", kAnalysisTool);
  appendKey(out, "summary",
            "one row per input, in the order of the inputs; status ok, or the message of an input that failed, "
            "whose values are then empty");
  appendKey(out, "rms", "the root mean square of the column as read, before any detrend or window, in the row's unit");
  appendKey(out, "peaks",
            "the " + std::to_string(layout.peaks) + " largest peaks of the estimate, largest first; height in the " +
                (density ? std::string("row's unit^2/Hz (psd)") : std::string("row's unit^2 (power)")) +
                "; a peak not found leaves its cells empty");
  if (layout.bands) {
    appendKey(out, "band total level", "the level of the power summed over the bands, in dB re the dB reference");
  }
  for (const auto& [name, value] : layout.settings) appendKey(out, oneLineText(name), oneLineText(value));
  out += "input";
  // These headings bypass appendField because none holds a separator, a quote or a '#'; a new one
  // that does would need quoting.
  for (const std::string_view heading : {"status", "samples", "sampling_frequency [Hz]", "rms", "unit"}) {
    out += separator;
    out += heading;
  }
  for (std::size_t k = 1; k <= layout.peaks; ++k) {
    const std::string n = std::to_string(k);
    out += separator;
    out += "peak" + n + "_frequency [Hz]";
    out += separator;
    out += "peak" + n + "_height";
  }
  if (layout.bands) {
    out += separator;
    out += "band_total_level [dB]";
  }
  out += '\n';
  return out;
}

std::string summaryLine(const SummaryLayout& layout, const SummaryRow& row) {
  const char separator = separatorOf(layout.format);
  const bool ok = row.status.empty();
  std::string out;
  appendField(out, row.input, separator);
  out += separator;
  appendField(out, ok ? std::string_view("ok") : std::string_view(row.status), separator);
  // Each value cell after its separator; a failed row has every cell empty.
  const auto cell = [&](const std::string& text) {
    // The separator is written even for a failed row, so its cells still line up with the
    // headings: 16 columns for five peaks without bands.
    out += separator;
    if (ok) appendField(out, text, separator);
  };
  cell(std::to_string(row.samples));
  cell(shortestText(row.frequency));
  cell(shortestText(row.rms));
  cell(unitOrDefault(row.unit));
  // The layout sets the number of cells, not the row. With five peak columns, a row of two peaks
  // leaves the last three pairs empty, and peaks beyond the fifth are dropped.
  for (std::size_t k = 0; k < layout.peaks; ++k) {
    const bool found = k < row.peaks.size();
    cell(found ? shortestText(row.peaks[k].frequency) : std::string());
    cell(found ? shortestText(row.peaks[k].value) : std::string());
  }
  if (layout.bands) cell(row.bandTotalLevel ? shortestText(*row.bandTotalLevel) : std::string());
  out += '\n';
  return out;
}

}  // namespace tavelo
