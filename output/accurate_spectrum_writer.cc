#include "output/accurate_spectrum_writer.h"

#include <cmath>

#include "base/limits.h"
#include "output/line_blocks.h"
#include "output/number_forms.h"
#include "output/output_file.h"

namespace tavelo {

char* accurateSpectrumLine(char* out, std::complex<double> value, int r, float fs, int count) {
  // The frequency column is the legacy one: it does not depend on the transform.
  const double countAsFloat = double(static_cast<float>(count));
  const double re = value.real();
  const double im = value.imag();
  const double magnitude = std::sqrt(re * re + im * im);
  const double values[6] = {
      (double(r) * double(fs)) / countAsFloat,  magnitude, magnitude * magnitude,
      (magnitude * double(count)) / double(fs), re,        im,
  };
  for (double v : values) out = formatFloatField(out, static_cast<float>(v));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

WriteResult writeAccurateSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                                  std::span<const std::complex<double>> spectrum) {
  if (target.path.size() >= static_cast<std::size_t>(kPathCapacity)) return WriteResult::openFailed;
  OutputFile file;
  switch (file.open(target)) {
    case OutputFile::Status::ok: break;
    case OutputFile::Status::openFailed: return WriteResult::openFailed;
    case OutputFile::Status::writeFailed: return WriteResult::writeFailed;
  }
  file.write(spectrumHeaderLines(description));

  const int count = static_cast<int>(spectrum.size());
  const auto format = [&](char* out, int first, int last) {
    for (int r = first; r < last; ++r) {
      out = accurateSpectrumLine(out, spectrum[static_cast<std::size_t>(r)], r, description.frequency, count);
    }
    return out;
  };
  // An empty spectrum (never the case after a successful transform) writes no lines.
  const int lines = spectrum.empty() ? 0 : count / 2 + 1;
  if (!writeLineBlocks(file, lines, kSpectrumLineLength, format)) return WriteResult::writeFailed;
  return file.commit() == OutputFile::Status::ok ? WriteResult::ok : WriteResult::writeFailed;
}

WriteResult writeAccurateSpectrum(const std::string& path, const SpectrumDescription& description,
                                  std::span<const std::complex<double>> spectrum) {
  return writeAccurateSpectrum(OutputTarget{path, false}, description, spectrum);
}

}  // namespace tavelo
