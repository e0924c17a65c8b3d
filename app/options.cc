#include "app/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/command_line.h"
#include "app/option_table.h"
#include "base/number_syntax.h"
#include "input/table_fields.h"
#include "input/table_number.h"
#include "spectrum/bands.h"

namespace tavelo {
namespace {

constexpr std::size_t kMaxFields = 5;
constexpr int kMinPlotSide = 16;
constexpr int kMaxPlotSide = 16384;
constexpr std::string_view kSeeHelp = "; see 'tavelo --help'";

// The band file's options and the weighting and dB reference of every dB value.
bool isBandOption(OptionId id) {
  return id == OptionId::bands || id == OptionId::weighting || id == OptionId::bandRange || id == OptionId::dbReference;
}

// The options of the spectral estimate, and the peaks found in it: they need (and imply)
// an analysis file's format.
bool isAnalysisOption(OptionId id) {
  return id == OptionId::window || id == OptionId::detrend || id == OptionId::scaling || id == OptionId::segment ||
         id == OptionId::overlap || id == OptionId::average || id == OptionId::nfft || id == OptionId::peaks ||
         id == OptionId::spectrogram || id == OptionId::mode || isBandOption(id) || id == OptionId::reference ||
         id == OptionId::estimate || id == OptionId::summary;
}

// Every option but the three named fields and help or version asks for a result, so
// the run is a batch run even without the fifth field.
bool asksForResult(OptionId id) {
  return id != OptionId::help && id != OptionId::version && id != OptionId::column && id != OptionId::frequency &&
         id != OptionId::output;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "-" alone and a negative number are fields; "--" ends the options.
bool isOptionToken(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '-' && !isDigit(argument[1]) && argument[1] != '.';
}

// The whole text as a decimal integer: digits with an optional minus sign, nothing else.
std::optional<int> wholeInteger(std::string_view text) {
  int value = 0;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), last, value);
  if (text.empty() || ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

// The whole text as the file format's decimal number, correctly rounded to single.
std::optional<float> wholeFloat(std::string_view text) {
  if (text.empty() || text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')) return std::nullopt;
  float value = 0.0f;
  const char* last = text.data() + text.size();
  const NumberResult read = readFloat(text.data(), last, value);
  if (!read.found || read.ptr != last) return std::nullopt;
  return value;
}

// A column given as a number is a number throughout; any other text is a name.
bool looksNumeric(std::string_view text) {
  return !text.empty() && (isDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.');
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

bool equalsNoCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && endsWithNoCase(text, lower);
}

std::string dashed(std::string_view longName) {
  std::string text = "--";
  text += longName;
  return text;
}

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

// A value as a message shows it: control characters escaped, so that the message stays
// one readable line.
std::string shown(std::string_view value) {
  std::string text;
  for (const char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

// The fields of a command line with options, given or not: the named ones first, then
// the positional ones in the places left.
struct Fields {
  std::optional<std::string_view> input, output, column, frequency, extra;

  std::array<std::optional<std::string_view>*, kMaxFields> inOrder() {
    return {&input, &output, &column, &frequency, &extra};
  }
};

class Parser {
 public:
  explicit Parser(const Capabilities& capabilities) : capabilities_(capabilities) {}

  OptionsResult run(std::span<const std::string_view> arguments) {
    const bool anyOption = hasOptions(arguments);
    bool endSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string_view argument = arguments[i];
      if (!endSeen && argument == "--") {
        endSeen = true;
      } else if (!endSeen && argument.starts_with("--")) {
        longOption(argument.substr(2), arguments, i);
      } else if (!endSeen && isOptionToken(argument)) {
        shortOptions(argument.substr(1), arguments, i);
      } else {
        positionals_.push_back(argument);
      }
    }
    if (help_) return done(RunMode::help);
    if (version_) return done(RunMode::version);
    if (!error_.empty()) return {options_, error_};
    if (mergeGiven_) {
      mergeSummaries();
      return {options_, error_};
    }
    if (!anyOption) return legacyFields();
    finish();
    return {options_, error_};
  }

 private:
  OptionsResult done(RunMode mode) {
    Options options;
    options.mode = mode;
    return {options, ""};
  }

  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message) + std::string(kSeeHelp);
  }

  bool refuse(std::string message) {
    fail(std::move(message));
    return false;
  }

  void invalid(std::string_view what, std::string_view value, std::string_view why = {}) {
    std::string message = "invalid value '" + shown(value) + "' for " + std::string(what);
    if (!why.empty()) message += " (" + std::string(why) + ")";
    fail(message);
  }

  void longOption(std::string_view body, std::span<const std::string_view> arguments, std::size_t& i) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionSpec* spec = findLongOption(name);
    if (spec == nullptr) {
      fail("unknown option '--" + shown(name) + "'");
      return;
    }
    const std::string spelled = dashed(name);
    if (equals != std::string_view::npos) {
      if (spec->value == OptionValue::none) {
        fail("option '" + spelled + "' takes no value");
        return;
      }
      apply(*spec, body.substr(equals + 1), true);
    } else if (spec->value == OptionValue::required) {
      if (i + 1 >= arguments.size()) {
        fail("option '" + spelled + "' needs a value");
        return;
      }
      apply(*spec, arguments[++i], true);
    } else {
      // An optional value is only ever --name=VALUE: a count after a blank would be taken
      // for a field, so it is refused rather than guessed.
      if (spec->value == OptionValue::optional && i + 1 < arguments.size() && allDigits(arguments[i + 1])) {
        const std::string count(arguments[i + 1]);
        fail("option '" + spelled + "' takes its value only as " + spelled + "=" + std::string(spec->placeholder) +
             ": write " + spelled + "=" + count + " for a count, or ./" + count + " for a file named " + count);
        return;
      }
      apply(*spec, {}, false);
    }
  }

  // A cluster such as -h or -c2: a flag lets the cluster go on, an option with a value
  // takes the rest of the cluster or else the next argument.
  void shortOptions(std::string_view cluster, std::span<const std::string_view> arguments, std::size_t& i) {
    for (std::size_t at = 0; at < cluster.size(); ++at) {
      const OptionSpec* spec = findShortOption(cluster[at]);
      if (spec == nullptr) {
        fail("unknown option '-" + shown(cluster.substr(at, 1)) + "'");
        return;
      }
      if (spec->value == OptionValue::none) {
        apply(*spec, {}, false);
        continue;
      }
      if (at + 1 < cluster.size()) {
        apply(*spec, cluster.substr(at + 1), true);
      } else if (i + 1 < arguments.size()) {
        apply(*spec, arguments[++i], true);
      } else {
        fail("option '" + dashed(spec->name) + "' needs a value");
      }
      return;
    }
  }

  void apply(const OptionSpec& spec, std::string_view value, bool hasValue) {
    const std::string what = dashed(spec.name);
    if (spec.id != OptionId::mergeSummaries && firstOption_.empty()) firstOption_ = what;
    if (isAnalysisOption(spec.id) && firstAnalysisOption_.empty()) firstAnalysisOption_ = what;
    if (asksForResult(spec.id)) resultAsked_ = true;
    optionSeen_ = true;
    Options& o = options_;
    switch (spec.id) {
      case OptionId::help: help_ = true; break;
      case OptionId::version: version_ = true; break;
      case OptionId::column:
        // A repeated -c adds channels: the first value takes COLUMN's place.
        if (!named_.column) named_.column = value;
        columnTexts_.push_back(value);
        break;
      case OptionId::frequency: named_.frequency = value; break;
      case OptionId::output: named_.output = value; break;
      case OptionId::format:
        formatGiven_ = true;
        if (value == "legacy")
          o.format = OutputFormat::legacy;
        else if (value == "csv")
          o.format = OutputFormat::csv;
        else if (value == "tsv")
          o.format = OutputFormat::tsv;
        else
          invalid(what, value);
        break;
      case OptionId::accurate: o.accurate = true; break;
      case OptionId::window: window(what, value); break;
      case OptionId::detrend: chosen(what, value, parseDetrend(value), o.detrend); break;
      case OptionId::scaling: chosen(what, value, parseScaling(value), o.scaling); break;
      case OptionId::segment: positive(what, value, o.segment); break;
      case OptionId::overlap: {
        const std::optional<int> n = wholeInteger(value);
        if (!n || *n < 0)
          invalid(what, value);
        else
          overlap_ = *n;
        break;
      }
      case OptionId::average:
        averageGiven_ = true;
        chosen(what, value, parseAverage(value), o.average);
        break;
      case OptionId::nfft: positive(what, value, o.nfft); break;
      case OptionId::spectrogram: o.spectrogram = true; break;
      case OptionId::mode:
        modeGiven_ = true;
        chosen(what, value, parseSpectrogramMode(value), o.spectrogramMode);
        break;
      case OptionId::dbRange: {
        double range = 0.0;
        if (readTableNumber(value, false, range) != NumberStatus::kNumber || !std::isfinite(range) || range <= 0.0) {
          invalid(what, value, "a number of decibels above 0");
        } else {
          o.dbRange = range;
        }
        viewOption_ = what;
        break;
      }
      case OptionId::bands:
        if (const std::optional<int> n = parseBandFraction(value))
          o.bands = *n;
        else
          invalid(what, value, "octave, third-octave or 1/N for N 1, 3, 6, 12 or 24");
        break;
      case OptionId::weighting:
        if (const std::optional<Weighting> w = parseWeighting(value))
          o.weighting = *w;
        else
          invalid(what, value, "A, C or Z");
        break;
      case OptionId::bandRange: bandRange(what, value); break;
      case OptionId::dbReference: {
        double x = 0.0;
        if (readTableNumber(value, false, x) != NumberStatus::kNumber || !std::isfinite(x) || x <= 0.0)
          invalid(what, value, "a number above 0");
        else
          o.dbReference = x;
        break;
      }
      case OptionId::reference:
        o.reference = parseColumnChoice(value);
        if (!o.reference) invalid(what, value);
        break;
      case OptionId::estimate:
        if (const std::optional<ChannelEstimates> estimates = parseEstimates(value)) {
          o.estimates = *estimates;
        } else {
          invalid(what, value, "a comma list of psd, csd, coherence, h1 and h2");
        }
        break;
      case OptionId::peaks:
        o.peaks = kDefaultPeakCount;
        if (hasValue) positive(what, value, o.peaks);
        break;
      case OptionId::plot: plot(what, value); break;
      case OptionId::db:
        o.db = true;
        viewOption_ = what;
        break;
      case OptionId::logFrequency:
        o.logFrequency = true;
        viewOption_ = what;
        break;
      case OptionId::plotSize:
        plotSize(what, value);
        viewOption_ = what;
        break;
      case OptionId::plotScale: {
        double scale = 0.0;
        if (readTableNumber(value, false, scale) != NumberStatus::kNumber || !(scale >= 0.25 && scale <= 8.0)) {
          invalid(what, value, "a factor from 0.25 to 8");
        } else {
          o.plotScale = scale;
        }
        viewOption_ = what;
        break;
      }
      case OptionId::missing:
        if (value == "error")
          o.missing = MissingRule::kError;
        else if (value == "previous")
          o.missing = MissingRule::kPrevious;
        else if (value == "zero")
          o.missing = MissingRule::kZero;
        else
          invalid(what, value);
        break;
      case OptionId::decimalComma: o.decimalComma = true; break;
      case OptionId::separator:
        // Checked once every option is read: the decimal comma decides about the comma.
        separatorGiven_ = true;
        o.separators = value;
        break;
      case OptionId::skip: {
        const std::optional<int> n = wholeInteger(value);
        if (!n || *n < 0)
          invalid(what, value);
        else
          o.skip = static_cast<std::size_t>(*n);
        break;
      }
      case OptionId::calibration: {
        double x = 0.0;
        if (readTableNumber(value, false, x) != NumberStatus::kNumber || !std::isfinite(x) || x <= 0.0) {
          invalid(what, value, "a number above 0");
        } else {
          o.calibration = x;
        }
        break;
      }
      case OptionId::unit:
        if (value.empty() || value.find_first_of("\r\n") != std::string_view::npos) {
          invalid(what, value, "a unit's name on one line");
        } else {
          o.unit = value;
        }
        break;
      case OptionId::outputDir:
        if (value.empty()) invalid(what, value, "a folder");
        o.outputDir = value;
        break;
      case OptionId::summary:
        if (!summaryExtension(value)) invalid(what, value, "the file name ends in .csv or .tsv");
        o.summaryPath = value;
        break;
      case OptionId::mergeSummaries:
        mergeGiven_ = true;
        if (!summaryExtension(value)) invalid(what, value, "the file name ends in .csv or .tsv");
        o.mergedSummary = value;
        break;
    }
  }

  void positive(const std::string& what, std::string_view value, int& target) {
    const std::optional<int> n = wholeInteger(value);
    if (!n || *n < 1)
      invalid(what, value);
    else
      target = *n;
  }

  template <class T>
  void chosen(const std::string& what, std::string_view value, const std::optional<T>& parsed, T& target) {
    if (parsed)
      target = *parsed;
    else
      invalid(what, value);
  }

  // The spectrum's own reading of a window; an unknown name needs no more words.
  void window(const std::string& what, std::string_view value) {
    const WindowParse parsed = parseWindow(value);
    if (!parsed.spec) {
      const bool knownName = !parsed.error.starts_with("unknown window");
      invalid(what, value, knownName ? parsed.error : std::string());
      return;
    }
    options_.window = *parsed.spec;
    options_.windowGiven = true;
  }

  // The picture's format from its file name, which needs more than the extension.
  void plot(const std::string& what, std::string_view value) {
    Options& o = options_;
    o.plotPath = value;
    const std::size_t slash = value.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? value : value.substr(slash + 1);
    // With --output-dir every picture is named after its input: the value may give only
    // the format.
    plotFormatOnly_ = equalsNoCase(value, "svg") || equalsNoCase(value, "png");
    if (plotFormatOnly_) {
      o.plotFormat = equalsNoCase(value, "svg") ? PlotFormat::svg : PlotFormat::png;
      return;
    }
    const bool svg = endsWithNoCase(name, ".svg");
    if (!svg && !endsWithNoCase(name, ".png")) return invalid(what, value, "the file name ends in .svg or .png");
    if (name.size() == 4) return invalid(what, value, "the file needs a name before its extension");
    o.plotFormat = svg ? PlotFormat::svg : PlotFormat::png;
  }

  // F1:F2, two numbers in hertz with 0 <= F1 < F2.
  void bandRange(const std::string& what, std::string_view value) {
    const std::size_t colon = value.find(':');
    double low = 0.0;
    double high = 0.0;
    const bool read = colon != std::string_view::npos &&
                      readTableNumber(value.substr(0, colon), false, low) == NumberStatus::kNumber &&
                      readTableNumber(value.substr(colon + 1), false, high) == NumberStatus::kNumber;
    if (!read || !std::isfinite(high) || !(low >= 0.0) || !(high > low)) {
      return invalid(what, value, "F1:F2 in hertz, 0 <= F1 < F2");
    }
    options_.bandRange = std::pair{low, high};
  }

  void plotSize(const std::string& what, std::string_view value) {
    const std::size_t x = value.find('x');
    const std::optional<int> w = x == std::string_view::npos ? std::nullopt : wholeInteger(value.substr(0, x));
    const std::optional<int> h = x == std::string_view::npos ? std::nullopt : wholeInteger(value.substr(x + 1));
    const auto side = [](std::optional<int> s) { return s && *s >= kMinPlotSide && *s <= kMaxPlotSide; };
    if (!side(w) || !side(h)) {
      invalid(what, value, "WIDTHxHEIGHT, each from 16 to 16384");
      return;
    }
    options_.plotWidth = *w;
    options_.plotHeight = *h;
  }

  // A summary's file name: NAME.csv or NAME.tsv (in any case), the name not empty.
  static std::optional<std::string_view> summaryExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() <= 4) return std::nullopt;
    if (endsWithNoCase(name, ".csv")) return ".csv";
    if (endsWithNoCase(name, ".tsv")) return ".tsv";
    return std::nullopt;
  }

  // --merge-summaries=MERGED PART...: no other option; every PART a file of MERGED's
  // format, and none of them MERGED itself.
  void mergeSummaries() {
    Options& o = options_;
    if (!firstOption_.empty()) return fail("--merge-summaries cannot be combined with " + firstOption_);
    if (positionals_.empty()) return fail("--merge-summaries needs at least one PART file");
    const std::string_view extension = *summaryExtension(o.mergedSummary);
    for (const std::string_view part : positionals_) {
      if (part.empty()) return fail("--merge-summaries: a PART is an empty path");
      const std::optional<std::string_view> own = summaryExtension(part);
      if (!own || !equalsNoCase(*own, extension)) {
        return invalid("PART", part, "a summary file ending in " + std::string(extension) + ", as MERGED does");
      }
      if (part == o.mergedSummary) {
        return fail("--merge-summaries: MERGED " + shown(part) + " is one of the parts; write it elsewhere");
      }
      o.summaryParts.emplace_back(part);
    }
    o.mode = RunMode::mergeSummaries;
  }

  // The summary's rules: a table of one channel's figures, written beside the outputs.
  void checkSummary() {
    const Options& o = options_;
    if (o.summaryPath.empty()) return;
    const std::string summary = "--summary=" + shown(o.summaryPath);
    if (o.spectrogram) return fail("--summary cannot be combined with --spectrogram");
    if (o.severalChannels()) return fail("--summary takes one channel, without --reference");
    if (o.outputDir.empty() && (o.summaryPath == o.fields.inputPath || o.summaryPath == o.fields.outputPath)) {
      return fail(summary + " would replace the " +
                  std::string(o.summaryPath == o.fields.inputPath ? "INPUT" : "OUTPUT") + "; write it elsewhere");
    }
    for (const std::string& input : o.inputPaths) {
      if (input == o.summaryPath) return fail(summary + " would replace an input; write it elsewhere");
    }
  }

  // No option at all: the fields as the five-field command line reads them.
  OptionsResult legacyFields() {
    Options& o = options_;
    o.fields = parseArguments(positionals_);
    o.frequencyHz = o.fields.frequency;
    o.mode = o.fields.fieldCount == static_cast<int>(kMaxFields) ? RunMode::legacyBatch : RunMode::window;
    return {o, ""};
  }

  // The positional fields fill the places the named ones left, in order; with
  // --output-dir every one is an input file. False after a failure.
  bool placeFields(Fields& fields) {
    Options& o = options_;
    fields = named_;
    if (!o.outputDir.empty()) {
      if (named_.output) return refuse("--output and --output-dir cannot be combined");
      for (std::string_view p : positionals_) {
        if (p.empty()) return refuse("--output-dir: an input FILE is an empty path");
        o.inputPaths.emplace_back(p);
      }
      if (o.inputPaths.empty()) return refuse("--output-dir needs at least one input file");
      if (!named_.column) return refuse("--output-dir needs --column");
      return true;
    }
    const auto places = fields.inOrder();
    std::size_t next = 0;
    for (std::string_view p : positionals_) {
      while (next < kMaxFields && *places[next]) ++next;
      if (next == kMaxFields) return refuse("unexpected argument '" + shown(p) + "'");
      *places[next++] = p;
    }
    return true;
  }

  // A field as a message names it: the option that gave it, or its place.
  std::string fieldName(const std::optional<std::string_view>& named, std::string_view option,
                        std::string_view place) const {
    return std::string(named ? option : place);
  }

  // The format: an analysis option implies csv and cannot go with the legacy layout.
  void chooseFormat() {
    Options& o = options_;
    if (channels_.all || channels_.channels.size() > 1) {
      // The legacy layout has one column of values: several channels imply an analysis
      // format, and the legacy layout asked for is refused.
      if ((formatGiven_ && o.format == OutputFormat::legacy) || o.accurate) {
        return fail(
            "the legacy layout (" + std::string(o.accurate ? "--accurate" : "--format=legacy") +
            ") takes one channel; " + columnField_ + " names " +
            (channels_.all ? std::string("every column") : std::to_string(channels_.channels.size()) + " channels") +
            ": write several to an analysis file (--format=csv or --format=tsv)");
      }
      if (!formatGiven_) o.format = OutputFormat::csv;
    }
    if (!firstAnalysisOption_.empty()) {
      if (formatGiven_ && o.format == OutputFormat::legacy) {
        return fail(firstAnalysisOption_ + " needs --format=csv or --format=tsv");
      }
      if (!formatGiven_) o.format = OutputFormat::csv;
    }
    o.formatGiven = formatGiven_;
    if (o.accurate && o.format != OutputFormat::legacy) {
      return fail("--accurate writes the legacy layout; it cannot be combined with " +
                  (formatGiven_ ? std::string("--format=") + (o.format == OutputFormat::csv ? "csv" : "tsv")
                                : firstAnalysisOption_));
    }
  }

  // Column and frequency read whole. The window takes numbers or empty fields; a batch
  // run also a column name and a frequency from a column, given by number or by name.
  void readNumbers(const Fields& fields, bool batch) {
    Options& o = options_;
    if (fields.column && batch) {
      if (!columnsError_.empty()) return fail(columnsError_);
      takeChannels();
    } else if (fields.column) {
      const std::string_view text = *fields.column;
      const std::string name = fieldName(named_.column, "--column", "COLUMN");
      if (looksNumeric(text) || !batch || text.empty()) {
        const std::optional<int> n = wholeInteger(text);
        if (!(n && *n >= 1) && !(text.empty() && !batch)) return invalid(name, text);
        o.fields.column = n.value_or(0);
      } else {
        o.columnName = text;
      }
    }
    if (fields.frequency)
      readFrequency(*fields.frequency, fieldName(named_.frequency, "--frequency", "FREQUENCY"), batch);
  }

  void readFrequency(std::string_view text, const std::string& name, bool batch) {
    Options& o = options_;
    constexpr std::string_view kFromColumn = "from-column:";
    if (batch && text == "from-preamble") {
      o.frequencyFromPreamble = true;
      return;
    }
    if (batch && text.starts_with(kFromColumn)) {
      const std::string_view column = text.substr(kFromColumn.size());
      if (looksNumeric(column) || column.empty()) {
        const std::optional<int> n = wholeInteger(column);
        if (!(n && *n >= 1)) return invalid(name, text);
        o.frequencyColumn = *n;
      } else {
        o.frequencyColumnName = column;
      }
      return;
    }
    if (text.empty() && !batch) return;
    double hz = 0.0;
    const bool number = readTableNumber(text, false, hz) == NumberStatus::kNumber && std::isfinite(hz) && hz > 0.0;
    if (o.format != OutputFormat::legacy) {
      // The analysis file prints the frequency in double precision.
      if (!number) return invalid(name, text);
      o.frequencyHz = hz;
      o.fields.frequency = static_cast<float>(hz);
      return;
    }
    // The legacy layout prints a single-precision frequency.
    const std::optional<float> f = wholeFloat(text);
    if (!(f && std::isfinite(*f) && *f > 0.0f)) return invalid(name, text);
    o.fields.frequency = *f;
    o.frequencyHz = std::strtod(std::string(text).c_str(), nullptr);
  }

  // The rules between options: what needs what, what cannot go together, and what this
  // build cannot make.
  void checkCombinations() {
    Options& o = options_;
    if (!viewOption_.empty() && o.plotPath.empty()) return fail(viewOption_ + " needs --plot");
    if (!checkChannels()) return;
    if ((o.calibration != 0.0) != !o.unit.empty()) {
      return fail(o.calibration != 0.0 ? "--calibration needs --unit" : "--unit needs --calibration");
    }
    if (separatorGiven_) {
      if (const std::optional<std::string> problem = separatorProblem(o.separators, o.decimalComma)) {
        return invalid("--separator", o.separators, *problem);
      }
    }
    if (plotFormatOnly_ && o.outputDir.empty()) {
      return invalid("--plot", o.plotPath, "the file name ends in .svg or .png; a format alone is for --output-dir");
    }
    if (o.plotFormat == PlotFormat::png && !capabilities_.pngPictures) {
      return fail("--plot=" + shown(o.plotPath) +
                  ": PNG pictures need the build with the window; an SVG picture (--plot=FILE.svg) works in every "
                  "build");
    }
    if (!o.plotPath.empty() && o.accurate) return fail("--plot cannot be combined with --accurate");
    if (o.bandRange && o.bands == 0) return fail("--band-range needs --bands");
    if (modeGiven_ && !o.spectrogram) return fail("--mode needs --spectrogram");
    if (o.spectrogram && averageGiven_) {
      return fail("--spectrogram keeps every segment's spectrum; it cannot be combined with --average");
    }
    if (o.spectrogram && o.peaks != 0) return fail("--spectrogram cannot be combined with --peaks");
    if (o.spectrogram && o.bands != 0) return fail("--spectrogram cannot be combined with --bands");
    // The spectrogram has a segment of its own without --segment.
    const int segment = o.segment == 0 && o.spectrogram ? static_cast<int>(kSpectrogramSegment) : o.segment;
    if (segment == 0) {
      if (overlap_) return fail("--overlap needs --segment");
      if (averageGiven_) return fail("--average needs --segment");
      return;
    }
    o.overlap = overlap_;
    if (overlap_ && *overlap_ >= segment) {
      return invalid("--overlap", std::to_string(*overlap_),
                     "must be below the segment length " + std::to_string(segment));
    }
    if (o.nfft != 0 && o.nfft < segment) {
      return invalid("--nfft", std::to_string(o.nfft),
                     "must not be below the segment length " + std::to_string(segment));
    }
  }

  // A batch run needs its fields, and an empty path names no file: an unset variable in
  // a script must not make a run that writes nothing.
  void checkBatchFields(const Fields& fields) {
    Options& o = options_;
    if (o.outputDir.empty()) {
      if (!fields.input) return fail("missing INPUT");
      if (fields.input->empty()) return fail("INPUT is an empty path");
      if (fields.output && fields.output->empty()) {
        return fail(fieldName(named_.output, "--output", "OUTPUT") + " is an empty path");
      }
      if (!fields.output) {
        if (o.format == OutputFormat::legacy) return fail("missing OUTPUT");
        // Without OUTPUT a csv or tsv file goes to standard output; a peaks table or a
        // picture without a format asked for is written alone.
        if (formatGiven_ || (o.peaks == 0 && o.plotPath.empty())) o.fields.outputPath.assign(1, '-');
      }
      if (o.peaks != 0 && o.fields.outputPath == "-") {
        return fail("--peaks writes its table to standard output; give the analysis file an OUTPUT path");
      }
    }
    if (!fields.column) return fail("missing COLUMN");
    // An analysis file takes an audio file's own frequency; the legacy layout needs one.
    if (!fields.frequency && o.format == OutputFormat::legacy) return fail("missing FREQUENCY");
  }

  // Whether -c is repeated or names more than one channel (all, a list, a range), read
  // into channels_ on the way.
  bool severalColumns(const Fields& fields) {
    if (!fields.column) return false;
    readChannels(fields);
    if (columnTexts_.size() > 1 || channels_.all || channels_.channels.size() > 1) return true;
    // A list or a range that cannot be read is refused for what it is.
    const std::string_view text = named_.column ? columnTexts_.front() : *fields.column;
    const std::size_t dash = text.find('-', 1);
    return !columnsError_.empty() && (text.find(',') != std::string_view::npos || text.starts_with("all") ||
                                      (dash != std::string_view::npos && isDigit(text[dash - 1])));
  }

  // The channels of every -c value, or of the COLUMN field, in order; the first value
  // that cannot be read is kept to be reported in its turn.
  void readChannels(const Fields& fields) {
    std::vector<std::string_view> texts = columnTexts_;
    if (!named_.column) {
      texts = {*fields.column};
      columnField_ = "COLUMN";
    }
    for (const std::string_view text : texts) {
      if (const std::optional<std::string> refused = addColumnList(text, channels_)) {
        columnsError_ = "invalid value '" + shown(text) + "' for " + columnField_;
        if (!refused->empty()) columnsError_ += " (" + shown(*refused) + ")";
        return;
      }
    }
  }

  // The first channel in the fields, the others after it.
  void takeChannels() {
    Options& o = options_;
    o.allChannels = channels_.all;
    if (channels_.channels.empty()) return;
    const ChannelChoice& first = channels_.channels.front();
    o.fields.column = first.number;
    o.columnName = first.name;
    o.moreChannels.assign(channels_.channels.begin() + 1, channels_.channels.end());
  }

  // The rules of the reference and the estimates. False after a refusal.
  bool checkChannels() {
    Options& o = options_;
    if (o.reference) {
      const std::string reference =
          "--reference=" + shown(o.reference->name.empty() ? std::to_string(o.reference->number) : o.reference->name);
      if (!columnGiven_) {
        return refuse(reference + " needs a second channel: -c names the channels compared with it");
      }
      const auto same = [&](const ChannelChoice& c) { return c == *o.reference; };
      if (std::any_of(channels_.channels.begin(), channels_.channels.end(), same)) {
        return refuse(reference + " is also one of " + columnField_ +
                      "'s channels: the reference is compared with the others, not with itself");
      }
    }
    // The spectrogram's long form holds one channel.
    if (o.spectrogram && o.severalChannels()) return refuse("--spectrogram takes one channel, without --reference");
    if (o.spectrogram && !(o.estimates == ChannelEstimates{})) {
      return refuse("--spectrogram cannot be combined with --estimate");
    }
    // The bands, the weighting and the dB reference are of one channel's file.
    if (o.severalChannels()) {
      const char* one = o.bands != 0              ? "--bands"
                        : o.weighting.has_value() ? "--weighting"
                        : o.bandRange.has_value() ? "--band-range"
                        : o.dbReference > 0.0     ? "--db-reference"
                                                  : nullptr;
      if (one != nullptr) return refuse(std::string(one) + " takes one channel, without --reference");
    }
    const ChannelEstimates& e = o.estimates;
    if (!o.reference && e.againstReference()) {
      const std::string_view first = e.csd ? "csd" : e.coherence ? "coherence" : e.h1 ? "h1" : "h2";
      return refuse("--estimate=" + std::string(first) +
                    " needs --reference: it compares each channel with the reference channel");
    }
    if (e.coherence && o.segment == 0) {
      return refuse("--estimate=coherence needs --segment: the coherence of a single segment is 1 at every frequency");
    }
    return true;
  }

  // Without --format, a run with options whose OUTPUT ends in .csv or .tsv is a batch run
  // writing that analysis file, and a picture without OUTPUT is the analysis estimate's,
  // written alone. Five fields without options keep the legacy file whatever its name.
  void impliedFormat(const Fields& fields) {
    const Options& o = options_;
    if (formatGiven_ || o.accurate || !o.outputDir.empty() || !optionSeen_) return;
    if (!fields.output) {
      if (!o.plotPath.empty()) outputImplied_ = OutputFormat::csv;
      return;
    }
    if (endsWithNoCase(*fields.output, ".csv")) outputImplied_ = OutputFormat::csv;
    if (endsWithNoCase(*fields.output, ".tsv")) outputImplied_ = OutputFormat::tsv;
  }

  void finish() {
    Options& o = options_;
    Fields fields;
    if (!placeFields(fields)) return;
    for (const auto* f : fields.inOrder()) o.fields.fieldCount += *f ? 1 : 0;
    // The window takes one column: several ask for the analysis file.
    const bool several = severalColumns(fields);
    impliedFormat(fields);
    const bool batch = resultAsked_ || fields.extra.has_value() || several || outputImplied_;
    o.mode = batch ? RunMode::analysisBatch : RunMode::window;
    if (fields.input) o.fields.inputPath = *fields.input;
    if (fields.output) o.fields.outputPath = *fields.output;
    columnGiven_ = fields.column.has_value();
    chooseFormat();
    if (!error_.empty()) return;
    if (outputImplied_) o.format = *outputImplied_;
    readNumbers(fields, batch);
    if (!error_.empty()) return;
    checkCombinations();
    if (!error_.empty() || !batch) return;
    checkBatchFields(fields);
    if (!error_.empty()) return;
    checkSummary();
  }

  Capabilities capabilities_;
  Options options_;
  std::string error_;
  std::vector<std::string_view> positionals_;
  Fields named_;
  bool help_ = false;
  bool version_ = false;
  bool mergeGiven_ = false;
  std::string firstOption_;  // the first option other than --merge-summaries
  bool resultAsked_ = false;
  bool formatGiven_ = false;
  bool averageGiven_ = false;
  bool modeGiven_ = false;
  bool separatorGiven_ = false;
  std::optional<int> overlap_;
  bool plotFormatOnly_ = false;  // --plot=svg or --plot=png
  bool optionSeen_ = false;
  std::optional<OutputFormat> outputImplied_;  // by OUTPUT's name, or a picture without it
  std::string firstAnalysisOption_;
  std::string viewOption_;
  // The channels: every -c value in order, what they name, and the first refusal of
  // them, reported where the column is read.
  std::vector<std::string_view> columnTexts_;
  ChannelList channels_;
  std::string columnsError_;
  std::string columnField_ = "--column";
  bool columnGiven_ = false;
};

}  // namespace

bool hasOptions(std::span<const std::string_view> arguments) {
  // Only the arguments before a "--" can be options.
  const auto end = std::find(arguments.begin(), arguments.end(), std::string_view("--"));
  return std::any_of(arguments.begin(), end, isOptionToken);
}

OptionsResult parseOptions(std::span<const std::string_view> arguments, const Capabilities& capabilities) {
  return Parser(capabilities).run(arguments);
}

}  // namespace tavelo
