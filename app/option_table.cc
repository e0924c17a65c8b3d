/*
 * Describes the options of the command line as constant rows and looks a row up by long name, by
 * short letter or by id. Parser::longOption and Parser::shortOptions cut the name or letter out of
 * an argument and pass it here; the value kind of the row they get back decides whether a value is
 * expected, and its id then picks the case in Parser::apply. The rows are the only state and never
 * change, so the lookups can be called in any order, and the pointers, references and span they
 * return hold for the whole run.
 */
#include "app/option_table.h"

namespace tavelo {
namespace {

using enum OptionValue;
using enum OptionGroup;

// A new option needs an OptionId, a row here and a case in Parser::apply; without the case the
// option is accepted but its value goes nowhere. The default and the limits in the help are plain
// text that sets nothing: --peaks alone takes kDefaultPeakCount, not the "10" of its row, and the
// 16 to 16384 of --plot-size is checked against kMinPlotSide and kMaxPlotSide, so a change must be
// made in both places. The placeholder of an optional value also appears in an error message,
// where --peaks 5 is answered with "only as --peaks=K".
constexpr OptionSpec kOptions[] = {
    {OptionId::column, "column", 'c', required, "LIST", "", fields,
     "the channels: a column counted from 1 or the column named NAME, or a comma list of them and of ranges "
     "(2,3,5 or strain,temperature or 2-9), each in its own column group of the analysis file in the order given; "
     "a repeated -c adds channels; all is every column but the one --frequency=from-column takes; a column given "
     "twice is refused; the legacy layout (--format=legacy, --accurate) takes one channel, and several imply "
     "--format=csv"},
    {OptionId::frequency, "frequency", 'f', required, "HZ|from-column:COLUMN|from-preamble", "", fields,
     "the sampling frequency in hertz, or the one given by the spacing of the time column COLUMN (its number or "
     "its name), or the one the preamble above the names row states (a sample interval or rate); an audio file "
     "gives its own, and a frequency that differs from it is refused"},
    {OptionId::output, "output", 'o', required, "FILE", "", fields,
     "the output file; '-' is standard output, and so is none with --format=csv or --format=tsv"},

    {OptionId::format, "format", 0, required, "FORMAT", "legacy", result,
     "legacy: the five-field run's spectrum file; csv or tsv: the analysis file ('# key: value' lines, a header "
     "row with units, shortest round-trip numbers), csv without --format when an analysis option or --peaks is "
     "given"},
    {OptionId::accurate, "accurate", 0, none, "", "", result,
     "the legacy file from the true transform in double precision, rounded only where the file prints a value"},
    {OptionId::peaks, "peaks", 0, optional, "K", "10", result,
     "the K largest peaks on standard output, one tab-separated line each, largest first; implies --format=csv, "
     "but without OUTPUT or --format only the table is written, and the analysis file then needs a path; the count "
     "is written --peaks=K"},
    {OptionId::plot, "plot", 0, required, "FILE", "", result,
     "draw the result to FILE.svg or FILE.png (PNG in the build with the window; not with --accurate); with "
     "--output-dir the value may be svg or png alone"},
    {OptionId::db, "db", 0, none, "", "", result, "plot in decibels rather than linearly"},
    {OptionId::logFrequency, "log-frequency", 0, none, "", "", result,
     "plot on a logarithmic frequency axis rather than a linear one"},
    {OptionId::dbRange, "db-range", 0, required, "N", "100", result,
     "the range of a picture in decibels: values more than N dB below the largest are drawn at the floor, so that "
     "a bin near zero (a detrended 0 Hz) does not squash the data; the spectrogram's heat map, always in "
     "decibels, too"},
    {OptionId::plotSize, "plot-size", 0, required, "WxH", "1200x700", result,
     "size of the plot in pixels, each side from 16 to 16384; fonts, lines and markers grow with it beyond 1200x700"},
    {OptionId::plotScale, "plot-scale", 0, required, "F", "1", result,
     "fonts, lines and markers of the picture F times their size (0.25 to 8), for print"},
    {OptionId::outputDir, "output-dir", 0, required, "DIR", "", result,
     "compute every FILE with the same options into DIR/NAME.csv, .tsv or .txt (NAME: the FILE's name without its "
     "last extension; DIR made when missing), on every core; two FILEs of one NAME, or an output that is an input, "
     "are refused; with --plot each picture is DIR/NAME.svg or .png, with --peaks each table follows a line "
     "'# input: FILE'; every FILE but - must be a regular file; needs -c, and -f unless every FILE is an audio file; a "
     "file that fails is named, the "
     "others go on"},
    {OptionId::summary, "summary", 0, required, "FILE.csv|FILE.tsv", "", result,
     "one row per input, in the inputs' order, in FILE (comma-separated for .csv, tab-separated for .tsv): its "
     "path, status (ok, or the message of a failed input, whose values are then empty), samples, sampling "
     "frequency, RMS of the column as read (before any detrend or window), unit, the K largest peaks' "
     "frequencies and heights (K from --peaks=K, 5 without --peaks; a peak not found leaves its cells empty) "
     "and, with --bands, the total band level; with --output-dir or a single INPUT; not with the legacy layout, "
     "--spectrogram or several channels"},
    {OptionId::mergeSummaries, "merge-summaries", 0, required, "MERGED", "", other,
     "tavelo --merge-summaries=MERGED.csv PART.csv...: join the summaries of separate runs (a job array's "
     "tasks) into MERGED, the parts in the order given and each part's rows in its order; MERGED and every "
     "PART end in .csv, or all in .tsv; a part whose description or columns differ from the first part's is "
     "refused; no other option"},

    {OptionId::window, "window", 0, required, "NAME", "boxcar; hann with --segment", analysis,
     "boxcar, hann, hamming, blackman, blackmanharris, flattop, bartlett, kaiser:BETA or tukey:ALPHA"},
    {OptionId::detrend, "detrend", 0, required, "MODE", "constant", analysis, "none, constant or linear"},
    {OptionId::scaling, "scaling", 0, required, "MODE", "density", analysis,
     "density (unit^2/Hz) or spectrum (unit^2)"},
    {OptionId::segment, "segment", 0, required, "N", "the periodogram of the whole record", analysis,
     "Welch's method over segments of N samples; a record shorter than N is one segment of its own length"},
    {OptionId::overlap, "overlap", 0, required, "M", "N/2", analysis,
     "samples shared by neighbouring segments, below N"},
    {OptionId::average, "average", 0, required, "MODE", "mean", analysis,
     "mean or median of the segments; the median keeps every segment's spectrum (about one value per sample at "
     "half overlap) and refuses a record that needs more than 33554432 values (256 MiB)"},
    {OptionId::nfft, "nfft", 0, required, "N", "the data's or the segment's length", analysis,
     "transform length, zero padded, not below the segment"},
    {OptionId::spectrogram, "spectrogram", 0, none, "", "", analysis,
     "the spectrogram: one spectrum per segment, written in long form (one row per time and frequency, the time "
     "the segment's centre); its own defaults are --window=tukey:0.25, --segment=256 and an overlap of N/8; a "
     "record shorter than the segment is refused; --plot draws it as a heat map (time across, frequency up, the "
     "value in dB); not with --average or --peaks"},
    {OptionId::mode, "mode", 0, required, "MODE", "psd", analysis,
     "with --spectrogram: psd (each segment's scaled power) or magnitude (the modulus of its scaled transform, in "
     "unit/sqrt(Hz) or unit, and 20 log10 for its dB)"},
    {OptionId::bands, "bands", 0, required, "SET", "", analysis,
     "octave, third-octave or 1/N (N 1, 3, 6, 12 or 24): the file lists the base-10 bands between the frequency "
     "resolution and half the sampling frequency, each with its edges, mid-band (exact and nominal), power "
     "(the density integrated over the band) and level, and the total level"},
    {OptionId::weighting, "weighting", 0, required, "W", "Z", analysis,
     "A, C or Z (none): the frequency weighting applied to the density, for the bands and the spectrum alike"},
    {OptionId::bandRange, "band-range", 0, required, "F1:F2", "", analysis,
     "with --bands, the RMS and level of the density integrated from F1 to F2 Hz (0 <= F1 < F2), as description "
     "lines"},
    {OptionId::dbReference, "db-reference", 0, required, "X", "1", analysis,
     "every dB is of the value over X in the data's unit (a power over X^2), headed 'dB re (X unit)^2': 2e-05 for "
     "sound pressure in Pa, 1e-06 for acceleration in m/s^2"},
    {OptionId::reference, "reference", 0, required, "COLUMN", "", analysis,
     "the input channel (its number or name), read beside -c's channels and never one of them: the cross spectral "
     "density, the coherence and the transfer functions compare each of -c's channels with it"},
    {OptionId::estimate, "estimate", 0, required, "LIST", "psd", analysis,
     "what the analysis file holds, a comma list: psd (each channel's, the reference's first), csd (against the "
     "reference: magnitude, phase in degrees, real and imaginary parts), coherence (magnitude squared, 0 to 1; needs "
     "--segment), h1 (Pxy/Pxx) and h2 (Pyy/Pyx) (magnitude, magnitude in dB, phase in degrees); all but psd need "
     "--reference"},

    {OptionId::missing, "missing", 0, required, "RULE", "error", reading,
     "a field that is not a number: error, previous (the previous line's value) or zero"},
    {OptionId::decimalComma, "decimal-comma", 0, none, "", "", reading,
     "the comma is the decimal mark; fields are separated by tabs, blanks or semicolons"},
    {OptionId::separator, "separator", 0, required, "CHARS", "tab, comma and blank", reading,
     "the characters that separate fields (no digits, letters, points, quotes, '#' or line ends)"},
    {OptionId::skip, "skip", 0, required, "N", "", reading,
     "the first N lines are the preamble above the names row (an instrument's metadata), skipped; without it a "
     "preamble is found above the first data line, and 0 says there is none"},
    {OptionId::calibration, "calibration", 0, required, "X", "1 (full scale, unit FS)", reading,
     "an audio file's samples as X of --unit per full scale (an audio file's channels are the columns ch1...chN, "
     "its samples normalised to full scale); needs --unit"},
    {OptionId::unit, "unit", 0, required, "U", "FS", reading, "the unit of --calibration; needs --calibration"},

    {OptionId::help, "help", 'h', none, "", "", other, "show this text"},
    {OptionId::version, "version", 0, none, "", "", other, "show the version"},
};

}  // namespace

// The span takes its length from the array, so a new row is included without a count to update. A
// group's rows need not be neighbours: mergeSummaries, of the group other, stands between the
// result and analysis rows, while help and version come last, so a change of group from one row to
// the next does not prove that a new section starts. The group does not steer the parser either:
// isAnalysisOption goes by id and also counts peaks and summary, which are result rows here.
std::span<const OptionSpec> optionTable() { return kOptions; }

// Expects the name already cut at the '=': for --peaks=5, longOption passes "peaks" and keeps "5"
// as the value. A name containing '=' could therefore never be found.
const OptionSpec* findLongOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    // The whole name must match, in the same case, so "freq" does not find "frequency" and
    // abbreviations are refused. Names must be unique, since a second row of the same name would
    // never be reached.
    if (spec.name == name) return &spec;
  }
  // An empty name, as in --=5, ends here too, because no row has one. The caller turns nullptr
  // into its "unknown option" message.
  return nullptr;
}

// Called once for each letter of a cluster until an option takes a value: -c2 finds column at 'c',
// and the "2" is its value, not another letter to look up. shortOptions lets every kind but none
// take the rest of the cluster or the next argument, so a letter given to an optional row such as
// peaks would make it swallow the field that follows.
const OptionSpec* findShortOption(char letter) {
  for (const OptionSpec& spec : kOptions) {
    // The test for 0 keeps rows without a letter out of the search. Without it, a letter of value
    // 0 would match the first such row, format.
    if (spec.shortName != 0 && spec.shortName == letter) return &spec;
  }
  // For -hx the 'h' is applied first and the 'x' then ends here as an unknown option; help is
  // still shown, because Parser::run looks at help_ before the error.
  return nullptr;
}

// Searches by id instead of using the id as an index, because the rows follow the order of --help
// and not that of the enum: OptionId::help is the first enumerator, yet its row is the last but
// one. Rows can thus be moved without touching the enum.
const OptionSpec& optionSpec(OptionId id) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.id == id) return spec;
  }
  // A reference cannot be null, so some row has to be returned. An id added to the enum without a
  // row would get the column row here, with no error to show it.
  return kOptions[0];  // unreachable: the table holds every id
}

}  // namespace tavelo
