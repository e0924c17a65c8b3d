#include "app/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/command_line.h"
#include "base/number_syntax.h"

namespace tavelo {
namespace {

constexpr std::size_t kMaxFields = 5;
constexpr int kMinPlotSide = 16;
constexpr int kMaxPlotSide = 16384;
constexpr std::string_view kSeeHelp = "; see 'tavelo --help'";

enum Slot : std::size_t { kInput, kOutput, kColumn, kFrequency, kExtra };
constexpr std::array<std::string_view, kMaxFields> kSlotNames = {"INPUT", "OUTPUT", "COLUMN", "FREQUENCY", "X"};

enum class Takes { nothing, value, optionalValue };

enum class Id {
  help,
  version,
  column,
  frequency,
  output,
  format,
  accurate,
  window,
  detrend,
  scaling,
  segment,
  overlap,
  average,
  nfft,
  peaks,
  plot,
  db,
  logFrequency,
  plotSize,
  missing,
  decimalComma,
  separator,
  outputDir,
};

struct Spec {
  std::string_view name;
  char shortName;
  Takes takes;
  Id id;
};

constexpr Spec kSpecs[] = {
    {"help", 'h', Takes::nothing, Id::help},
    {"version", 0, Takes::nothing, Id::version},
    {"column", 'c', Takes::value, Id::column},
    {"frequency", 'f', Takes::value, Id::frequency},
    {"output", 'o', Takes::value, Id::output},
    {"format", 0, Takes::value, Id::format},
    {"accurate", 0, Takes::nothing, Id::accurate},
    {"window", 0, Takes::value, Id::window},
    {"detrend", 0, Takes::value, Id::detrend},
    {"scaling", 0, Takes::value, Id::scaling},
    {"segment", 0, Takes::value, Id::segment},
    {"overlap", 0, Takes::value, Id::overlap},
    {"average", 0, Takes::value, Id::average},
    {"nfft", 0, Takes::value, Id::nfft},
    {"peaks", 0, Takes::optionalValue, Id::peaks},
    {"plot", 0, Takes::value, Id::plot},
    {"db", 0, Takes::nothing, Id::db},
    {"log-frequency", 0, Takes::nothing, Id::logFrequency},
    {"plot-size", 0, Takes::value, Id::plotSize},
    {"missing", 0, Takes::value, Id::missing},
    {"decimal-comma", 0, Takes::nothing, Id::decimalComma},
    {"separator", 0, Takes::value, Id::separator},
    {"output-dir", 0, Takes::value, Id::outputDir},
};

// The options that choose the analysis computation: they need an analysis file.
// The options of the spectral estimate, and the peaks found in it: they need (and imply)
// an analysis file's format.
bool isAnalysisOption(Id id) {
  return id == Id::window || id == Id::detrend || id == Id::scaling || id == Id::segment || id == Id::overlap ||
         id == Id::average || id == Id::nfft || id == Id::peaks;
}

// Every option but the three named fields and help or version asks for a result, so
// the run is a batch run even without the fifth field.
bool asksForResult(Id id) {
  return id != Id::help && id != Id::version && id != Id::column && id != Id::frequency && id != Id::output;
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
  if (text.size() <= suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

class Parser {
 public:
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
    std::string message = "invalid value '" + std::string(value) + "' for " + std::string(what);
    if (!why.empty()) message += " (" + std::string(why) + ")";
    fail(message);
  }

  void longOption(std::string_view body, std::span<const std::string_view> arguments, std::size_t& i) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const Spec* spec = nullptr;
    for (const Spec& s : kSpecs) {
      if (s.name == name) spec = &s;
    }
    if (spec == nullptr) {
      fail("unknown option '--" + std::string(name) + "'");
      return;
    }
    const std::string spelled = "--" + std::string(name);
    if (equals != std::string_view::npos) {
      if (spec->takes == Takes::nothing) {
        fail("option '" + spelled + "' takes no value");
        return;
      }
      apply(*spec, body.substr(equals + 1), true);
    } else if (spec->takes == Takes::value) {
      if (i + 1 >= arguments.size()) {
        fail("option '" + spelled + "' needs a value");
        return;
      }
      apply(*spec, arguments[++i], true);
    } else {
      apply(*spec, {}, false);
    }
  }

  // A cluster such as -h or -c2: a flag lets the cluster go on, an option with a value
  // takes the rest of the cluster or else the next argument.
  void shortOptions(std::string_view cluster, std::span<const std::string_view> arguments, std::size_t& i) {
    for (std::size_t at = 0; at < cluster.size(); ++at) {
      const Spec* spec = nullptr;
      for (const Spec& s : kSpecs) {
        if (s.shortName != 0 && s.shortName == cluster[at]) spec = &s;
      }
      if (spec == nullptr) {
        fail("unknown option '-" + std::string(1, cluster[at]) + "'");
        return;
      }
      if (spec->takes == Takes::nothing) {
        apply(*spec, {}, false);
        continue;
      }
      if (at + 1 < cluster.size()) {
        apply(*spec, cluster.substr(at + 1), true);
      } else if (i + 1 < arguments.size()) {
        apply(*spec, arguments[++i], true);
      } else {
        fail("option '--" + std::string(spec->name) + "' needs a value");
      }
      return;
    }
  }

  void apply(const Spec& spec, std::string_view value, bool hasValue) {
    const std::string what = "--" + std::string(spec.name);
    if (isAnalysisOption(spec.id) && firstAnalysisOption_.empty()) firstAnalysisOption_ = what;
    if (asksForResult(spec.id)) resultAsked_ = true;
    Options& o = options_;
    switch (spec.id) {
      case Id::help: help_ = true; break;
      case Id::version: version_ = true; break;
      case Id::column: named_[kColumn] = value; break;
      case Id::frequency: named_[kFrequency] = value; break;
      case Id::output: named_[kOutput] = value; break;
      case Id::format:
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
      case Id::accurate: o.accurate = true; break;
      case Id::window: window(what, value); break;
      case Id::detrend: chosen(what, value, parseDetrend(value), o.detrend); break;
      case Id::scaling: chosen(what, value, parseScaling(value), o.scaling); break;
      case Id::segment: positive(what, value, o.segment); break;
      case Id::overlap: {
        const std::optional<int> n = wholeInteger(value);
        if (!n || *n < 0)
          invalid(what, value);
        else
          overlap_ = *n;
        break;
      }
      case Id::average:
        averageGiven_ = true;
        chosen(what, value, parseAverage(value), o.average);
        break;
      case Id::nfft: positive(what, value, o.nfft); break;
      case Id::peaks:
        o.peaks = kDefaultPeakCount;
        if (hasValue) positive(what, value, o.peaks);
        break;
      case Id::plot:
        o.plotPath = value;
        if (endsWithNoCase(value, ".svg"))
          o.plotFormat = PlotFormat::svg;
        else if (endsWithNoCase(value, ".png"))
          o.plotFormat = PlotFormat::png;
        else
          invalid(what, value, "the file name ends in .svg or .png");
        break;
      case Id::db:
        o.db = true;
        viewOption_ = what;
        break;
      case Id::logFrequency:
        o.logFrequency = true;
        viewOption_ = what;
        break;
      case Id::plotSize:
        plotSize(what, value);
        viewOption_ = what;
        break;
      case Id::missing:
        if (value == "error")
          o.missing = MissingRule::kError;
        else if (value == "previous")
          o.missing = MissingRule::kPrevious;
        else if (value == "zero")
          o.missing = MissingRule::kZero;
        else
          invalid(what, value);
        break;
      case Id::decimalComma: o.decimalComma = true; break;
      case Id::separator: separator(what, value); break;
      case Id::outputDir:
        if (value.empty()) invalid(what, value);
        o.outputDir = value;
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

  // A separator may not be part of a number.
  void separator(const std::string& what, std::string_view value) {
    const bool usable = !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
      return isDigit(c) || c == '.' || c == '+' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!usable)
      invalid(what, value, "no digits, letters, signs or points");
    else
      options_.separators = value;
  }

  // No option at all: the fields as the five-field command line has always read them.
  OptionsResult legacyFields() {
    Options& o = options_;
    o.fields = parseArguments(positionals_);
    o.frequencyHz = o.fields.frequency;
    o.mode = o.fields.fieldCount == static_cast<int>(kMaxFields) ? RunMode::legacyBatch : RunMode::window;
    return {o, ""};
  }

  using Fields = std::array<std::optional<std::string_view>, kMaxFields>;

  // The positional fields fill the places the named ones left, in order; with
  // --output-dir every one is an input file. False after a failure.
  bool placeFields(Fields& fields) {
    Options& o = options_;
    fields = named_;
    if (!o.outputDir.empty()) {
      if (named_[kOutput]) return refuse("--output and --output-dir cannot be combined");
      for (std::string_view p : positionals_) o.inputPaths.emplace_back(p);
      if (o.inputPaths.empty()) return refuse("--output-dir needs at least one input file");
      if (!named_[kColumn]) return refuse("--output-dir needs --column");
      if (!named_[kFrequency]) return refuse("--output-dir needs --frequency");
      return true;
    }
    std::size_t next = 0;
    for (std::string_view p : positionals_) {
      while (next < kMaxFields && fields[next]) ++next;
      if (next == kMaxFields) return refuse("unexpected argument '" + std::string(p) + "'");
      fields[next++] = p;
    }
    return true;
  }

  std::string fieldName(Slot slot) const {
    static constexpr std::array<std::string_view, kMaxFields> kNamed = {"INPUT", "--output", "--column", "--frequency",
                                                                        "X"};
    return std::string(named_[slot] ? kNamed[slot] : kSlotNames[slot]);
  }

  // Column and frequency read whole. The window takes numbers or empty fields; a batch
  // run also a column name and a frequency from a column.
  void readNumbers(const Fields& fields, bool batch) {
    Options& o = options_;
    if (fields[kColumn]) {
      const std::string_view text = *fields[kColumn];
      if (looksNumeric(text) || !batch || text.empty()) {
        const std::optional<int> n = wholeInteger(text);
        if (!(n && *n >= 1) && !(text.empty() && !batch)) return invalid(fieldName(kColumn), text);
        o.fields.column = n.value_or(0);
      } else {
        o.columnName = text;
      }
    }
    if (fields[kFrequency]) {
      const std::string_view text = *fields[kFrequency];
      constexpr std::string_view kFromColumn = "from-column:";
      if (batch && text.starts_with(kFromColumn)) {
        const std::optional<int> n = wholeInteger(text.substr(kFromColumn.size()));
        if (!(n && *n >= 1)) return invalid(fieldName(kFrequency), text);
        o.frequencyColumn = *n;
      } else if (!(text.empty() && !batch)) {
        const std::optional<float> f = wholeFloat(text);
        if (!(f && std::isfinite(*f) && *f > 0.0f)) return invalid(fieldName(kFrequency), text);
        o.fields.frequency = *f;
        o.frequencyHz = std::strtod(std::string(text).c_str(), nullptr);
      }
    }
  }

  // The rules between options: what needs what, and what cannot go together.
  void checkCombinations() {
    Options& o = options_;
    if (!viewOption_.empty() && o.plotPath.empty()) return fail(viewOption_ + " needs --plot");
    if (o.decimalComma && o.separators.find(',') != std::string::npos) {
      return fail("--separator cannot hold ',' with --decimal-comma");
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
    if (o.segment == 0) {
      if (overlap_) return fail("--overlap needs --segment");
      if (averageGiven_) return fail("--average needs --segment");
      return;
    }
    o.overlap = overlap_.value_or(o.segment / 2);
    if (o.overlap >= o.segment) {
      return invalid("--overlap", std::to_string(o.overlap),
                     "must be below the segment length " + std::to_string(o.segment));
    }
    if (o.nfft != 0 && o.nfft < o.segment) {
      return invalid("--nfft", std::to_string(o.nfft),
                     "must not be below the segment length " + std::to_string(o.segment));
    }
  }

  void finish() {
    Options& o = options_;
    Fields fields;
    if (!placeFields(fields)) return;
    for (const auto& f : fields) o.fields.fieldCount += f ? 1 : 0;
    const bool batch = resultAsked_ || fields[kExtra].has_value();
    o.mode = batch ? RunMode::analysisBatch : RunMode::window;
    if (fields[kInput]) o.fields.inputPath = *fields[kInput];
    if (fields[kOutput]) o.fields.outputPath = *fields[kOutput];
    readNumbers(fields, batch);
    if (!error_.empty()) return;
    checkCombinations();
    if (!error_.empty() || !batch) return;

    // A batch run needs its fields; a csv or tsv file without OUTPUT goes to standard output.
    if (o.outputDir.empty()) {
      if (!fields[kInput]) return fail("missing INPUT");
      if (!fields[kOutput]) {
        if (o.format == OutputFormat::legacy) return fail("missing OUTPUT");
        // A peaks table without a format asked for is written alone.
        if (o.peaks == 0 || formatGiven_) o.fields.outputPath.assign(1, '-');
      }
    }
    if (!fields[kColumn]) return fail("missing COLUMN");
    if (!fields[kFrequency]) return fail("missing FREQUENCY");
  }

  Options options_;
  std::string error_;
  std::vector<std::string_view> positionals_;
  std::array<std::optional<std::string_view>, kMaxFields> named_{};
  bool help_ = false;
  bool version_ = false;
  bool resultAsked_ = false;
  bool formatGiven_ = false;
  bool averageGiven_ = false;
  std::optional<int> overlap_;
  std::string firstAnalysisOption_;
  std::string viewOption_;
};

}  // namespace

bool hasOptions(std::span<const std::string_view> arguments) {
  // Only the arguments before a "--" can be options.
  const auto end = std::find(arguments.begin(), arguments.end(), std::string_view("--"));
  return std::any_of(arguments.begin(), end, isOptionToken);
}

OptionsResult parseOptions(std::span<const std::string_view> arguments) { return Parser().run(arguments); }

std::string firstOptionBeyondLegacyLayout(const Options& o) {
  if (o.format == OutputFormat::csv) return "--format=csv";
  if (o.format == OutputFormat::tsv) return "--format=tsv";
  if (o.peaks != 0) return "--peaks";
  if (!o.plotPath.empty()) return "--plot";
  if (!o.outputDir.empty()) return "--output-dir";
  if (!o.columnName.empty()) return "--column=NAME";
  if (o.frequencyColumn != 0) return "--frequency=from-column:N";
  if (o.missing != MissingRule::kError) return "--missing";
  if (o.decimalComma) return "--decimal-comma";
  if (!o.separators.empty()) return "--separator";
  return {};
}
}  // namespace tavelo
