#include "output/spectrum_writer.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/field_splitter.h"
#include "base/limits.h"
#include "base/text_rules.h"
#include "output/line_blocks.h"
#include "output/number_forms.h"
#include "output/output_file.h"

namespace tavelo {
namespace {

constexpr std::string_view kDefaultTitle = "Fast Fourier Transform";
constexpr std::string_view kDefaultUnit = "unit";
constexpr int kMaxLabelFields = 100;
constexpr std::size_t kMaxUnitLength = kTitleCapacity - 1;

// Field `column` (counted from 1) of a names or units text, or nothing when the column
// lies outside the fields found.
bool pickField(std::string_view text, int column, int maxFields, std::string& field) {
  if (column < 1) return false;
  std::array<const char*, kMaxLineFields> table{};
  std::array<char, kLineCapacity + 1> scratch{};
  const int count = splitFields(kDataSeparators, text, 0, kLineCapacity, table, maxFields, scratch);
  if (column > count) return false;
  field = table[static_cast<std::size_t>(column - 1)];
  return true;
}

}  // namespace

std::string spectrumHeaderLines(const SpectrumDescription& description) {
  const HeaderLines& header = description.header;
  std::string title(header.titleSeen ? std::string_view(header.titleText) : kDefaultTitle);
  title.resize(std::min(title.size(), kMaxUnitLength));

  std::string label;
  if (header.namesSeen) pickField(header.namesText, description.column, kMaxLabelFields, label);

  std::string unit;
  if (!header.unitSeen || !pickField(header.unitText, description.column, description.column, unit)) {
    unit = kDefaultUnit;
  }
  unit.resize(std::min(unit.size(), kMaxUnitLength));

  std::array<char, kMaxNumberText> number;
  const char* numberEnd = formatGeneral(number.data(), description.frequency);

  std::string text;
  text += "T: " + title + "\r\n";
  text += "S: sampling frequency = ";
  text.append(number.data(), static_cast<std::size_t>(numberEnd - number.data()));
  text += "Hz\r\n";
  text += "C: frequency";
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

WriteResult writeSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                          std::span<const Complex> spectrum) {
  if (target.path.size() >= static_cast<std::size_t>(kPathCapacity)) return WriteResult::openFailed;
  OutputFile file;
  switch (file.open(target)) {
    case OutputFile::Status::ok: break;
    case OutputFile::Status::openFailed: return WriteResult::openFailed;
    case OutputFile::Status::writeFailed: return WriteResult::writeFailed;
  }

  file.write(spectrumHeaderLines(description));

  // The last index is N/2; an empty spectrum (never the case after a successful
  // transform) writes no spectrum lines.
  const int lines = spectrum.empty() ? 0 : static_cast<int>(spectrum.size() / 2) + 1;
  const float countAsFloat = static_cast<float>(spectrum.size());
  const auto format = [&](char* out, int first, int last) {
    for (int r = first; r < last; ++r) {
      out = spectrumLine(out, spectrum[static_cast<std::size_t>(r)], r, description.frequency, countAsFloat);
    }
    return out;
  };
  if (!writeLineBlocks(file, lines, kSpectrumLineLength, format)) {
    return WriteResult::writeFailed;  // the temporary file is discarded
  }
  return file.commit() == OutputFile::Status::ok ? WriteResult::ok : WriteResult::writeFailed;
}

WriteResult writeSpectrum(const std::string& path, const SpectrumDescription& description,
                          std::span<const Complex> spectrum) {
  return writeSpectrum(OutputTarget{path, false}, description, spectrum);
}

}  // namespace tavelo
