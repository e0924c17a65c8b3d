/*
 * Turns a complex spectrum and its description into the text of a spectrum file and stores it. The
 * labels are settled first and built into the header lines; the body then comes from a formatter
 * called for ranges of line indices. Opening, header, body and commit run in that order, and a
 * failure to open or to write the body ends the sequence with its status.
 */
#include "output/spectrum_writer.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/default_unit.h"
#include "base/field_splitter.h"
#include "base/limits.h"
#include "base/text_rules.h"
#include "output/line_blocks.h"
#include "output/number_forms.h"
#include "output/output_file.h"

namespace tavelo {
namespace {

constexpr std::string_view kDefaultTitle = "Fast Fourier Transform";
constexpr int kMaxLabelFields = 100;
constexpr std::size_t kMaxUnitLength = kTitleCapacity - 1;

// Field `column` (counted from 1) of a names or units text, or nothing when the column
// lies outside the fields found.
void pickField(std::string_view text, int column, int maxFields, std::string& field) {
  // A column below 1 would make the index column - 1 negative. The field then keeps what the
  // caller put in it, as it does when the column is past the last one found.
  if (column < 1) return;
  std::array<const char*, kMaxLineFields> table{};
  std::array<char, kLineCapacity + 1> scratch{};
  const int count = splitFields(kDataSeparators, text, 0, kLineCapacity, table, maxFields, scratch);
  if (column <= count) field = table[static_cast<std::size_t>(column - 1)];
}

}  // namespace

SpectrumLabels spectrumLabels(const SpectrumDescription& description) {
  const HeaderLines& header = description.header;
  SpectrumLabels labels;
  labels.title = header.titleSeen ? header.titleText : std::string(kDefaultTitle);
  // Without the min, resize would pad a shorter title with NUL characters up to the limit.
  labels.title.resize(std::min(labels.title.size(), kMaxUnitLength));
  if (description.name) {
    labels.label = *description.name;
  } else if (header.namesSeen) {
    pickField(header.namesText, description.column, kMaxLabelFields, labels.label);
  }
  if (description.unit) {
    labels.unit = *description.unit;
  } else if (header.unitSeen) {
    pickField(header.unitText, description.column, description.column, labels.unit);
  }
  labels.unit.resize(std::min(labels.unit.size(), kMaxUnitLength));
  return labels;
}

std::string spectrumHeaderLines(const SpectrumDescription& description) {
  const SpectrumLabels labels = spectrumLabels(description);
  const std::string& label = labels.label;
  // The labels may hold an empty unit; the default goes in here so that the starred names below
  // are not left blank.
  const std::string unit = unitOrDefault(labels.unit);

  std::array<char, kMaxNumberText> number;
  const char* numberEnd = formatGeneral(number.data(), description.frequency);

  std::string text;
  text += "T: " + labels.title + "\r\n";
  text += "S: sampling frequency = ";
  text.append(number.data(), static_cast<std::size_t>(numberEnd - number.data()));
  text += "Hz\r\n";
  text += "C: frequency";
  // The label "x" gives " xMag xPower xArea xReal xImag", and an empty label leaves the bare
  // words.
  for (const char* word : {"Mag", "Power", "Area", "Real", "Imag"}) text += " " + label + word;
  text += "\r\n";
  text +=
      "U: *hertz* *" + unit + "* *" + unit + "_" + unit + "* *" + unit + "_sec* *" + unit + "* *j_" + unit + "* \r\n";
  return text;
}

namespace {

// The six values of frequency index r, each rounded to single precision where the
// computation stores it; the formatting then works on the widened float.
char* spectrumLine(char* out, const Complex& value, int r, float fs, float countAsFloat) {
  const double m = value.magnitude();
  const float magnitude = static_cast<float>(m);
  // The order must match the names and units in the header lines. With r = 3, fs = 1000, N = 8 and
  // magnitude 0.5 the first four values are 375, 0.5, 0.25 and 0.004. The power multiplies the
  // double by its rounded float, so squaring either one instead could change printed digits.
  const float values[6] = {
      static_cast<float>((double(r) * double(fs)) / double(countAsFloat)),
      magnitude,
      static_cast<float>(m * double(magnitude)),
      static_cast<float>((double(magnitude) * double(countAsFloat)) / double(fs)),
      value.real(),
      value.imag(),
  };
  for (float v : values) out = formatFloatField(out, v);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

}  // namespace

OutputFile::Status writeSpectrumFile(const OutputTarget& target, const SpectrumDescription& description, int lineCount,
                                     const LineFormatter& format) {
  if (target.path.size() >= static_cast<std::size_t>(kPathCapacity)) return OutputFile::Status::openFailed;
  OutputFile file;
  if (const OutputFile::Status opened = file.open(target); opened != OutputFile::Status::ok) return opened;
  file.write(spectrumHeaderLines(description));
  // A failed block leaves the temporary file uncommitted: it is discarded.
  if (!writeLineBlocks(file, lineCount, kSpectrumLineLength, format)) return OutputFile::Status::writeFailed;
  return file.commit();
}

OutputFile::Status writeSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                                 std::span<const Complex> spectrum) {
  // The last index is N/2; an empty spectrum (never the case after a successful
  // transform) writes no spectrum lines.
  const int lines = spectrum.empty() ? 0 : static_cast<int>(spectrum.size() / 2) + 1;
  // A float holds whole counts exactly up to 16777216; a larger N may be rounded, which shifts the
  // frequency and area values.
  const float countAsFloat = static_cast<float>(spectrum.size());
  return writeSpectrumFile(target, description, lines, [&](char* out, int first, int last) {
    for (int r = first; r < last; ++r) {
      out = spectrumLine(out, spectrum[static_cast<std::size_t>(r)], r, description.frequency, countAsFloat);
    }
    return out;
  });
}

OutputFile::Status writeSpectrum(const std::string& path, const SpectrumDescription& description,
                                 std::span<const Complex> spectrum) {
  return writeSpectrum(OutputTarget{path, false}, description, spectrum);
}

}  // namespace tavelo
