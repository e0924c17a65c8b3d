/*
 * Formats a complex spectrum as text lines of six float fields and writes them through the
 * spectrum file writer. The writer asks for ranges of lines, and the callback formats each from
 * its own index and the shared spectrum, so no line depends on another.
 */
#include "output/accurate_spectrum_writer.h"

#include <cmath>

#include "output/number_forms.h"

namespace tavelo {

char* accurateSpectrumLine(char* out, std::complex<double> value, int r, float fs, int count) {
  // The frequency column is the legacy one: it does not depend on the transform.
  const double countAsFloat = double(static_cast<float>(count));
  const double re = value.real();
  const double im = value.imag();
  const double magnitude = std::sqrt(re * re + im * im);
  // For value 3+4i, r 1, fs 8 and count 4 the fields are 2, 5, 25, 2.5, 3 and 4. Only the first
  // uses the count rounded to float, which differs from the exact one for some counts above 2^24.
  const double values[6] = {
      (double(r) * double(fs)) / countAsFloat,  magnitude, magnitude * magnitude,
      (magnitude * double(count)) / double(fs), re,        im,
  };
  // Values stay in double until here, so each is narrowed to float once.
  for (double v : values) out = formatFloatField(out, static_cast<float>(v));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

OutputFile::Status writeAccurateSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                                         std::span<const std::complex<double>> spectrum) {
  const int count = static_cast<int>(spectrum.size());
  // An empty spectrum (never the case after a successful transform) writes no lines.
  const int lines = spectrum.empty() ? 0 : count / 2 + 1;
  // Eight values give 8 / 2 + 1 = 5 lines, r 0 to 4, and seven give 4, so r stays inside the
  // spectrum. `last` is exclusive.
  return writeSpectrumFile(target, description, lines, [&](char* out, int first, int last) {
    for (int r = first; r < last; ++r) {
      out = accurateSpectrumLine(out, spectrum[static_cast<std::size_t>(r)], r, description.frequency, count);
    }
    return out;
  });
}

OutputFile::Status writeAccurateSpectrum(const std::string& path, const SpectrumDescription& description,
                                         std::span<const std::complex<double>> spectrum) {
  return writeAccurateSpectrum(OutputTarget{path, false}, description, spectrum);
}

}  // namespace tavelo
