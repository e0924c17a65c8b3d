// The analysis mode's command line: argument vectors built from the options' names (long,
// with their value after '=' or as the next argument, short, attached or not), values
// from each option's plausible and implausible texts or raw bytes, fields, '-' and '--'.
// Whatever parseOptions makes of them must not crash and must give the same result
// twice. A command line it accepts (and pictureRefusal too, as the entry point asks both)
// must keep the rules app/options.h and the usage text state: --accurate only with the
// legacy layout and no picture; no overlap or average without a segment; an overlap
// below the segment and a transform not shorter than it (the spectrogram's own segment
// of 256 without --segment); --mode only with --spectrogram, which takes no average and
// no peaks; --db-range above 0 and only for a picture; band sets, band ranges and dB
// references that make sense; picture sizes in range;
// --output-dir with inputs, a column and a frequency; the analysis mode whenever a result
// was asked for; one channel for the legacy layout, no column number twice, a reference
// apart from the channels and needed by every estimate but the PSD, a segment for the
// coherence; and a command line without options read as the five fields always were. A refusal is one line pointing to
// --help.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "app/command_line.h"
#include "app/options.h"
#include "app/picture.h"

namespace {

// The argument vector under test, shown when a rule fails.
const std::vector<std::string>* current = nullptr;

void fail(int line) {
  std::fprintf(stderr, "fuzz_options.cc:%d: rule broken by the arguments:", line);
  if (current != nullptr) {
    for (const std::string& argument : *current) {
      std::fprintf(stderr, " '");
      for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\')
          std::fputc(c, stderr);
        else
          std::fprintf(stderr, "\\x%02x", byte);
      }
      std::fprintf(stderr, "'");
    }
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

#define require(condition)            \
  do {                                \
    if (!(condition)) fail(__LINE__); \
  } while (false)

// An option of the usage text and texts to try as its value; a flag has none.
struct OptionName {
  std::string_view name;  // without the leading "--"
  char shortName;         // 0 when it has none
  std::vector<std::string_view> values;
};

const std::vector<OptionName>& optionNames() {
  static const std::vector<OptionName> names = {
      {"column", 'c', {"1",           "2",   "3",       "0",    "-1",  "2.7", "101",    "volts", "x",     "+2",
                       "99999999999", "2,3", "3,2,5",   "2-4",  "4-2", "2-2", "1-9999", "all",   "all,2", "2,2",
                       "1-3,2",       "x,y", "volts,2", "2,,3", "2,",  ",2",  "2-",     "-2-3"}},
      {"frequency",
       'f',
       {"100", "1000", "44100", "0.5", "1e3", "0", "-5", "inf", "nan", "1kHz", "1,000", "1e39", "1e-50", "1e300",
        "from-column:1", "from-column:2", "from-column:0", "from-column:x", "from-column:"}},
      {"output", 'o', {"out.txt", "out.csv", "-", "", "dir/out.tsv"}},
      {"format", 0, {"legacy", "csv", "tsv", "xml", "CSV", ""}},
      {"accurate", 0, {}},
      {"peaks", 0, {}},  // its count only as --peaks=K
      {"plot",
       0,
       {"a.svg", "a.png", "A.SVG", "b.PNG", "dir/p.svg", ".svg", ".png", "a.jpg", "a", "", "a.svg.txt", "a.pngx", "svg",
        "PNG"}},
      {"db", 0, {}},
      {"log-frequency", 0, {}},
      {"db-range", 0, {"100", "60", "0.5", "0", "-10", "inf", "nan", "x", ""}},
      {"plot-scale", 0, {"1", "2.5", "0.25", "8", "0.2", "9", "0", "x", ""}},
      {"plot-size",
       0,
       {"1200x700", "16x16", "15x16", "16x15", "8x8", "16384x16384", "16385x100", "100x16385", "0x0", "800X600", "x",
        "800x", "x600", "800x600x2", "-16x16", "2147483648x16"}},
      {"output-dir", 0, {"out", ".", "", "a/b"}},
      {"summary", 0, {"s.csv", "dir/s.TSV", "s.txt", ".csv", "in.dat", "out.txt", ""}},
      {"merge-summaries", 0, {"m.csv", "m.tsv", "in.dat", "m.txt", ".tsv", ""}},
      {"window",
       0,
       {"boxcar", "hann", "hamming", "blackman", "blackmanharris", "flattop", "bartlett", "kaiser:8.6", "kaiser",
        "kaiser:", "kaiser:-1", "tukey:0.5", "tukey:0", "tukey:1", "tukey:2", "hann:2", "foo", ""}},
      {"detrend", 0, {"none", "constant", "linear", "quadratic", ""}},
      {"scaling", 0, {"density", "spectrum", "power", ""}},
      {"segment", 0, {"1", "2", "3", "64", "255", "256", "0", "-3", "4k", "2147483647", "2147483648", ""}},
      {"overlap", 0, {"0", "1", "2", "32", "63", "64", "127", "128", "-1", "x", "2147483647", ""}},
      {"average", 0, {"mean", "median", "max", ""}},
      {"nfft", 0, {"1", "2", "32", "63", "64", "256", "1000", "0", "-1", "1000000000", "x", ""}},
      {"spectrogram", 0, {}},
      {"mode", 0, {"psd", "magnitude", "complex", "PSD", ""}},
      {"db-range", 0, {"100", "60", "0.5", "0", "-10", "inf", "nan", "1e400", "x", ""}},
      {"bands", 0, {"octave", "third-octave", "1/1", "1/3", "1/6", "1/12", "1/24", "1/2", "1/0", "1/", "2/3", ""}},
      {"weighting", 0, {"A", "C", "Z", "a", "B", "AC", ""}},
      {"band-range", 0, {"20:20000", "0:1", "0:0", "5:4", "-1:10", "1:inf", "nan:5", "10", ":", "1e3:2e3", ""}},
      {"db-reference", 0, {"2e-5", "1e-6", "1", "0", "-1", "inf", "nan", "1e-300", "x", ""}},
      {"reference", 0, {"1", "2", "3", "0", "-1", "force", "volts", "x", "2,3", ""}},
      {"estimate",
       0,
       {"psd", "csd", "coherence", "h1", "h2", "psd,h1", "coherence,h2", "psd,csd,coherence,h1,h2", "h1,h1", "h3",
        "psd,", "", "PSD"}},
      {"missing", 0, {"error", "previous", "zero", "skip", ""}},
      {"decimal-comma", 0, {}},
      {"separator", 0, {";", ",", " ", "\t", ";,", "a", "1", ".", "+", "-", "\"", "#", "\xC2\xA7", "", ":|"}},
      {"help", 'h', {}},
      {"version", 0, {}},
  };
  return names;
}

// The options that ask for a result, and among them the analysis options.
const std::set<std::string_view> kResultOptions = {
    "format",    "accurate", "peaks",       "plot", "output-dir", "window",     "detrend",    "scaling",
    "segment",   "overlap",  "average",     "nfft", "bands",      "weighting",  "band-range", "db-reference",
    "reference", "estimate", "spectrogram", "mode", "db-range",   "plot-scale", "summary"};
const std::set<std::string_view> kAnalysisOptions = {
    "window",    "detrend",    "scaling",      "segment",   "overlap",  "average",     "nfft", "bands",
    "weighting", "band-range", "db-reference", "reference", "estimate", "spectrogram", "mode", "summary"};

const std::vector<std::string_view> kFields = {"in.dat", "out.txt", "2",   "100", "x", "-",         "", "a b",
                                               "-5",     "-.5",     "3.7", "1e3", "0", "run.1.dat", "5"};

// Whether the parser may read `text` as an option: '-' then anything but a digit or a
// point ('-' alone is a field, "-5" a number).
bool looksLikeOption(std::string_view text) {
  return text.size() >= 2 && text[0] == '-' && !std::isdigit(static_cast<unsigned char>(text[1])) && text[1] != '.';
}

// A raw text that can stand where a field or a separate value stands without being read
// as an option.
std::string harmless(std::string text) {
  if (looksLikeOption(text)) text.insert(0, "x");
  return text;
}

struct Built {
  std::vector<std::string> arguments;
  std::multiset<std::string_view> given;  // long names of the options given before "--"
  bool endOfOptions = false;              // a "--" was given
  bool peaksWithoutCount = false;         // the last --peaks had no count
  bool anyOption = false;
};

const OptionName& pick(FuzzedDataProvider& input) {
  const auto& names = optionNames();
  return names[input.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
}

std::string valueFor(FuzzedDataProvider& input, const OptionName& option, bool raw) {
  if (raw || option.values.empty()) return input.ConsumeRandomLengthString(24);
  return std::string(option.values[input.ConsumeIntegralInRange<std::size_t>(0, option.values.size() - 1)]);
}

void addOption(FuzzedDataProvider& input, Built& built) {
  const OptionName& option = pick(input);
  const bool flag = option.values.empty();
  const int form = input.ConsumeIntegralInRange(0, 4);
  built.anyOption = true;
  if (!built.endOfOptions) built.given.insert(option.name);
  const std::string longName = "--" + std::string(option.name);
  if (option.name == "peaks") {
    // --peaks, --peaks=K with a count or any text.
    if (form == 0) {
      built.arguments.push_back(longName);
    } else {
      const int count = input.ConsumeIntegralInRange(-2, 100);
      built.arguments.push_back(longName + "=" +
                                (form == 1 ? input.ConsumeRandomLengthString(8) : std::to_string(count)));
    }
    if (!built.endOfOptions) built.peaksWithoutCount = form == 0;
    return;
  }
  if (flag) {
    // The flag, now and then with a value it does not take, or as its short form.
    if (form == 0) {
      built.arguments.push_back(longName + "=" + input.ConsumeRandomLengthString(4));
    } else if (form == 1 && option.shortName != 0) {
      built.arguments.push_back(std::string("-") + option.shortName);
    } else {
      built.arguments.push_back(longName);
    }
    return;
  }
  const bool raw = input.ConsumeIntegralInRange(0, 7) == 0;
  std::string value = valueFor(input, option, raw);
  switch (form) {
    case 0: built.arguments.push_back(longName + "=" + value); break;
    case 1:
      built.arguments.push_back(longName);
      built.arguments.push_back(harmless(std::move(value)));
      break;
    case 2:
      // Attached to a short name: an empty value would leave "-c" alone, taking the
      // next argument.
      if (option.shortName != 0 && !value.empty()) {
        built.arguments.push_back(std::string("-") + option.shortName + harmless(std::move(value)));
        break;
      }
      [[fallthrough]];
    case 3:
      if (option.shortName != 0) {
        built.arguments.push_back(std::string("-") + option.shortName);
        built.arguments.push_back(harmless(std::move(value)));
        break;
      }
      [[fallthrough]];
    default: built.arguments.push_back(longName + "=" + value);
  }
}

Built build(FuzzedDataProvider& input) {
  Built built;
  const int count = input.ConsumeIntegralInRange(0, 14);
  for (int i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    const int kind = input.ConsumeIntegralInRange(0, 9);
    if (kind <= 5) {
      addOption(input, built);
    } else if (kind <= 7) {
      built.arguments.emplace_back(kFields[input.ConsumeIntegralInRange<std::size_t>(0, kFields.size() - 1)]);
    } else if (kind == 8) {
      built.arguments.push_back(harmless(input.ConsumeRandomLengthString(16)));
    } else {
      built.arguments.emplace_back("--");
      built.endOfOptions = true;
    }
  }
  return built;
}

bool given(const Built& built, std::string_view name) { return built.given.count(name) > 0; }

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char e, char t) { return e == std::tolower(static_cast<unsigned char>(t)); });
}

// The rules of several channels: the legacy layout takes one; a column number is given
// once; all stands alone; the reference is none of the channels and has one to compare
// with; the estimates against it need it, and the coherence a segment.
void checkChannels(const tavelo::Options& o) {
  using tavelo::RunMode;
  if (o.severalChannels()) {
    require(o.format == tavelo::OutputFormat::csv || o.format == tavelo::OutputFormat::tsv);
    require(!o.accurate);
    require(o.bands == 0 && !o.weighting && !o.bandRange && o.dbReference == 0.0);
  }
  std::vector<tavelo::ChannelChoice> channels;
  if (o.fields.column > 0 || !o.columnName.empty()) channels.push_back({o.fields.column, o.columnName});
  channels.insert(channels.end(), o.moreChannels.begin(), o.moreChannels.end());
  require(channels.size() <= tavelo::kMaxChannels);
  if (!o.moreChannels.empty()) require(o.mode == RunMode::analysisBatch);
  std::set<int> numbers;
  for (const tavelo::ChannelChoice& c : channels) {
    require((c.number > 0) != !c.name.empty());
    if (c.number > 0) require(numbers.insert(c.number).second);
    require(c.name != "all" && c.name.find(',') == std::string::npos);
  }
  if (o.allChannels) require(channels.empty());
  if (o.reference) {
    require(o.mode == RunMode::analysisBatch);
    require(!channels.empty() || o.allChannels);
    require(std::find(channels.begin(), channels.end(), *o.reference) == channels.end());
    require((o.reference->number > 0) != !o.reference->name.empty());
  }
  const tavelo::ChannelEstimates& e = o.estimates;
  require(e.psd || e.csd || e.coherence || e.h1 || e.h2);
  if (e.againstReference()) require(o.reference.has_value());
  if (e.coherence) require(o.segment > 0);
}

// The rules every accepted command line keeps.
void checkAccepted(const tavelo::Options& o, const Built& built) {
  using tavelo::RunMode;
  require(o.fields.fieldCount >= 0 && o.fields.fieldCount <= 5);
  if (o.mode == RunMode::help || o.mode == RunMode::version) return;

  // --accurate: the legacy layout from the true transform, no analysis and no picture.
  if (o.accurate) {
    require(o.format == tavelo::OutputFormat::legacy);
    require(o.plotFormat == tavelo::PlotFormat::none);
    for (const std::string_view name : kAnalysisOptions) require(!given(built, name));
  }
  // Analysis options need, and imply, an analysis format.
  for (const std::string_view name : kAnalysisOptions) {
    if (given(built, name)) require(o.format == tavelo::OutputFormat::csv || o.format == tavelo::OutputFormat::tsv);
  }
  // The spectrogram: its mode only with it, and every segment kept, none averaged nor
  // searched for peaks; without --segment its own segment of 256.
  if (given(built, "mode")) require(o.spectrogram);
  if (!o.spectrogram) require(o.spectrogramMode == tavelo::SpectrogramMode::kPsd);
  if (o.spectrogram) {
    require(o.peaks == 0 && !given(built, "average") && o.average == tavelo::Average::kMean);
    require(o.bands == 0 && !o.severalChannels() && o.estimates == tavelo::ChannelEstimates{});
    const int segment = o.segment > 0 ? o.segment : static_cast<int>(tavelo::kSpectrogramSegment);
    require(!o.overlap || (*o.overlap >= 0 && *o.overlap < segment));
    require(o.nfft == 0 || o.nfft >= segment);
  }
  // Without a segment, the periodogram: no overlap and no average of segments.
  if (o.segment == 0 && !o.spectrogram) {
    require(!o.overlap);
    require(o.average == tavelo::Average::kMean);
    require(!given(built, "overlap") && !given(built, "average"));
  } else if (o.segment > 0) {
    // Unset, the overlap is half the segment the estimate uses (the record's length
    // when that is shorter).
    require(o.overlap.has_value() == given(built, "overlap"));
    require(!o.overlap || (*o.overlap >= 0 && *o.overlap < o.segment));
  }
  // The transform length: the data's (0) or not below the segment.
  require(o.nfft >= 0);
  if (o.segment > 0 && o.nfft > 0) require(o.nfft >= o.segment);

  // Bands of a fraction the band sets have; a band range only with them, 0 <= F1 < F2;
  // a dB reference a positive finite number.
  require(o.bands == 0 || o.bands == 1 || o.bands == 3 || o.bands == 6 || o.bands == 12 || o.bands == 24);
  if (given(built, "bands")) require(o.bands != 0);
  if (o.bandRange) {
    require(o.bands != 0);
    require(o.bandRange->first >= 0.0 && o.bandRange->second > o.bandRange->first &&
            std::isfinite(o.bandRange->second));
  }
  require(o.weighting.has_value() == given(built, "weighting"));
  require(o.dbReference == 0.0 || (o.dbReference > 0.0 && std::isfinite(o.dbReference)));
  if (given(built, "db-reference")) require(o.dbReference > 0.0);

  // The picture: a path ending in .svg or .png with a name before it, sizes in range;
  // --db, --log-frequency and --plot-size only for a picture.
  require(o.plotWidth >= 16 && o.plotWidth <= 16384);
  require(o.plotHeight >= 16 && o.plotHeight <= 16384);
  require(o.dbRange > 0.0 && std::isfinite(o.dbRange));
  require(o.plotScale >= 0.25 && o.plotScale <= 8.0);
  if (o.plotFormat == tavelo::PlotFormat::none) {
    require(o.plotPath.empty());
    require(!given(built, "plot"));
    require(!o.db && !given(built, "db"));
    require(!o.logFrequency && !given(built, "log-frequency"));
    require(!given(built, "plot-size"));
    require(!given(built, "db-range") && o.dbRange == 100.0);
    require(!given(built, "plot-scale") && o.plotScale == 1.0);
    require(o.plotWidth == tavelo::kDefaultPlotWidth && o.plotHeight == tavelo::kDefaultPlotHeight);
  } else {
    const std::string_view end = o.plotFormat == tavelo::PlotFormat::svg ? ".svg" : ".png";
    // A format alone names every input's picture after its input, in --output-dir's folder.
    const bool formatOnly = o.plotPath.size() == 3 && endsWithIgnoringCase("." + o.plotPath, end);
    if (formatOnly) require(!o.outputDir.empty());
    if (!formatOnly) require(endsWithIgnoringCase(o.plotPath, end) && o.plotPath.size() > end.size());
  }

  require(std::isfinite(o.dbRange) && o.dbRange > 0.0);

  // The peak count: --peaks alone asks for the default.
  require(o.peaks >= 0);
  if (given(built, "peaks")) require(o.peaks >= 1);
  if (given(built, "peaks") && built.peaksWithoutCount) require(o.peaks == tavelo::kDefaultPeakCount);

  // Many files: inputs, a column, and no single output; a frequency for the legacy
  // layout, while an analysis file may take an audio file's own.
  if (given(built, "output-dir")) require(!o.outputDir.empty());
  if (!o.outputDir.empty()) {
    require(o.mode == RunMode::analysisBatch);
    require(!o.inputPaths.empty());
    require(o.fields.column > 0 || !o.columnName.empty() || o.allChannels);
    if (o.format == tavelo::OutputFormat::legacy) {
      require(o.frequencyHz > 0.0 || o.fields.frequency > 0.0f || o.frequencyColumn > 0 ||
              !o.frequencyColumnName.empty() || o.frequencyFromPreamble);
    }
    require(o.fields.outputPath.empty());
  }

  // The summary: a .csv or .tsv file of one channel's analysis file; the merge of
  // summaries: parts of MERGED's format, none of them MERGED, and no other option.
  const auto summaryName = [](const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return name > 4 && (endsWithIgnoringCase(path, ".csv") || endsWithIgnoringCase(path, ".tsv"));
  };
  if (!o.summaryPath.empty()) {
    require(summaryName(o.summaryPath));
    require(o.mode == RunMode::analysisBatch && o.format != tavelo::OutputFormat::legacy);
    require(!o.spectrogram && !o.severalChannels());
    require(o.summaryPath != o.fields.inputPath && o.summaryPath != o.fields.outputPath);
  }
  require((o.mode == RunMode::mergeSummaries) == given(built, "merge-summaries"));
  if (o.mode == RunMode::mergeSummaries) {
    require(summaryName(o.mergedSummary) && !o.summaryParts.empty());
    for (const std::string& part : o.summaryParts) {
      require(part != o.mergedSummary && summaryName(part));
      require(endsWithIgnoringCase(part, o.mergedSummary.substr(o.mergedSummary.size() - 4)));
    }
    for (const OptionName& option : optionNames()) {
      if (option.name != "merge-summaries") require(!given(built, option.name));
    }
  }

  // A separator the reader can use: no digits, letters, signs or points, and no comma
  // when the comma is the decimal mark.
  for (const char c : o.separators) {
    require(!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.');
    if (o.decimalComma) require(c != ',');
  }

  // Any option asking for a result makes the run the analysis mode's batch run.
  const bool result = std::any_of(kResultOptions.begin(), kResultOptions.end(),
                                  [&](std::string_view name) { return given(built, name); });
  if (result) require(o.mode == RunMode::analysisBatch);
  // Without --format, a run with options takes the analysis format from OUTPUT's name.
  if (o.mode == RunMode::analysisBatch && !o.formatGiven && !o.accurate && o.outputDir.empty()) {
    if (endsWithIgnoringCase(o.fields.outputPath, ".csv")) require(o.format == tavelo::OutputFormat::csv);
    if (endsWithIgnoringCase(o.fields.outputPath, ".tsv")) require(o.format == tavelo::OutputFormat::tsv);
  }
  // Named fields take the places of COLUMN and FREQUENCY: a column by name is never also
  // a number, and a frequency from a column is no number either.
  if (!o.columnName.empty()) require(o.fields.column == 0);
  if (o.frequencyColumn > 0 || !o.frequencyColumnName.empty()) require(o.fields.frequency == 0.0f);
  if (o.mode == RunMode::analysisBatch && o.fields.frequency > 0.0f) require(std::isfinite(o.frequencyHz));

  checkChannels(o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Built built = build(input);
  current = &built.arguments;
  const std::vector<std::string_view> arguments(built.arguments.begin(), built.arguments.end());

  const tavelo::Capabilities withPng{.pngPictures = true};
  const tavelo::OptionsResult parsed = tavelo::parseOptions(arguments, withPng);
  const tavelo::OptionsResult again = tavelo::parseOptions(arguments, withPng);
  require(parsed.error == again.error);
  require(!parsed.ok() || parsed.options == again.options);
  // A refusal is one message pointing to --help, on one line: a value it names shows no
  // line break or other control character raw.
  if (!parsed.ok()) {
    require(parsed.error.find("--help") != std::string::npos);
    require(std::none_of(parsed.error.begin(), parsed.error.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F;
    }));
  }

  // Only fields: exactly the five-field reading, the window or the legacy batch run.
  const bool onlyFields = std::none_of(arguments.begin(), arguments.end(),
                                       [](std::string_view a) { return a == "--" || looksLikeOption(a); });
  if (onlyFields) {
    require(!built.anyOption);
    require(!tavelo::hasOptions(arguments));
    require(parsed.ok());
    require(parsed.options.fields == tavelo::parseArguments(arguments));
    require(parsed.options.mode ==
            (parsed.options.fields.fieldCount == 5 ? tavelo::RunMode::legacyBatch : tavelo::RunMode::window));
  }
  if (!built.endOfOptions && built.anyOption) require(tavelo::hasOptions(arguments));
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
    require(parsed.ok() && parsed.options.mode == tavelo::RunMode::help);
  if (arguments.size() == 1 && arguments[0] == "--version")
    require(parsed.ok() && parsed.options.mode == tavelo::RunMode::version);

  // What is accepted keeps the rules; a picture goes with the legacy transform or the
  // analysis file, never with --accurate.
  if (parsed.ok()) {
    checkAccepted(parsed.options, built);
    require(!(parsed.options.accurate && !parsed.options.plotPath.empty()));
  }
  // A build without PNG pictures refuses exactly the lines that ask for one, and the
  // lines it accepts read the same.
  const tavelo::OptionsResult withoutPng = tavelo::parseOptions(arguments, tavelo::Capabilities{});
  if (parsed.ok()) {
    require(withoutPng.ok() == (parsed.options.plotFormat != tavelo::PlotFormat::png));
    require(!withoutPng.ok() || withoutPng.options == parsed.options);
  } else {
    require(!withoutPng.ok());
  }
  return 0;
}
