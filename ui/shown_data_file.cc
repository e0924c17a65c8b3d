/*
 * Writes the curve on screen to one file by handing it to the writer that fits its estimate: the
 * data's own save function, the analysis writer, the accurate spectrum writer or the CSV table.
 * The estimates other than the legacy one take their results from the series, so they must be made
 * before they can be saved. Each path ends in a text for the user, with file statuses turned into
 * words by outputMessage.
 */
#include "ui/shown_data_file.h"

#include <string_view>

#include "output/accurate_spectrum_writer.h"
#include "output/output_file.h"
#include "run/messages.h"

namespace tavelo::ui {
namespace {

// Lowers only A to Z, so the locale plays no part: "run.TSV" counts, and so does a path that is
// just ".tsv".
bool endsWithTsv(const std::string& path) {
  constexpr std::string_view ending = ".tsv";
  if (path.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = path[path.size() - ending.size() + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ending[i]) return false;
  }
  return true;
}

std::string writeAnalysisFile(const SpectrumViewData& data, const SpectralResult& estimate, const std::string& path) {
  OutputFile file;
  OutputFile::Status status = file.open(path);
  if (status != OutputFile::Status::ok) return outputMessage(status, path);
  // The analysis text goes to the open file piece by piece; a failed write makes the sink return
  // false, which is how writeAnalysis learns of it.
  const TextSink sink = [&file](std::string_view text) { return file.write(text) == OutputFile::Status::ok; };
  const AnalysisFormat format = endsWithTsv(path) ? AnalysisFormat::kTsv : AnalysisFormat::kCsv;
  if (!writeAnalysis(viewAnalysisSource(data), estimate, format, sink))
    return outputMessage(OutputFile::Status::writeFailed, path);
  // The commit is reached only when writeAnalysis returned true, and its own status still decides
  // the message.
  return outputMessage(file.commit(), path);
}

std::string writeText(const std::string& path, const std::string& text) {
  OutputFile file;
  OutputFile::Status status = file.open(path);
  if (status == OutputFile::Status::ok) status = file.write(text);
  if (status == OutputFile::Status::ok) status = file.commit();
  return outputMessage(status, path);
}

// A series with nothing to save: its own reason, or none made yet.
std::string nothingToSave(const PlotSeries& series) {
  return series.error.empty() ? std::string("The estimate shown is still being made: save it once it is drawn.")
                              : series.error;
}

}  // namespace

AnalysisSource viewAnalysisSource(const SpectrumViewData& data) {
  AnalysisSource source;
  source.inputPath = data.inputPath;
  source.column = data.column;
  source.columnName = data.label;
  source.unit = data.unit;
  const HeaderLines& header = data.description.header;
  if (header.titleSeen) source.title = header.titleText;
  return source;
}

std::string saveShownData(const SpectrumViewData& data, ViewEstimate estimate, const PlotSeries& series,
                          const std::string& path, SpectrumDataFormat format) {
  switch (estimate) {
    case ViewEstimate::legacy: return data.save ? data.save(data, path, format) : std::string();
    case ViewEstimate::analysis:
      if (series.estimate == nullptr) return nothingToSave(series);
      // The asked format plays no part here: the ending of the path alone chooses between CSV and
      // TSV.
      return writeAnalysisFile(data, *series.estimate, path);
    case ViewEstimate::accurate: {
      if (series.transform == nullptr) return nothingToSave(series);
      if (format == SpectrumDataFormat::csv) {
        // spectrumCsv reads its curve and label from view data, so a copy carries the accurate
        // ones and the caller's data stays as it was. A column "ax" is headed "ax accurate
        // magnitude", one without a name "accurate magnitude".
        SpectrumViewData shown = data;
        shown.frequencies = series.frequencies;
        shown.magnitudes = series.values;
        shown.label = data.label.empty() ? "accurate" : data.label + " accurate";
        return writeText(path, spectrumCsv(shown));
      }
      return outputMessage(writeAccurateSpectrum(path, data.description, *series.transform), path);
    }
    case ViewEstimate::h1:
    case ViewEstimate::coherence: break;
  }
  return std::string();
}

}  // namespace tavelo::ui
