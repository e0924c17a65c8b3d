#pragma once

// The spectrum file of the accurate transform: the same header lines and the same six
// columns as the legacy file (frequency r*fs/N, magnitude |X|, power |X|^2, area
// |X|*N/fs, real and imaginary part, where X is the transform divided by N), but every
// value computed in double precision from the double spectrum and rounded to single
// precision only where the file prints it.

#include <complex>
#include <span>
#include <string>

#include "output/output_file.h"
#include "output/spectrum_writer.h"

namespace tavelo {

// One spectrum line of index r: what the file holds for spectrum[r] of an N-point
// spectrum sampled at fs hertz. Writes at most kSpectrumLineLength characters and
// returns their end.
char* accurateSpectrumLine(char* out, std::complex<double> value, int r, float fs, int count);

// Writes lines 0 .. N/2 of `spectrum` (N values, as accurateTransform left them) with
// the legacy file's writer (writeSpectrumFile): the same header and safe writing.
OutputFile::Status writeAccurateSpectrum(const OutputTarget& target, const SpectrumDescription& description,
                                         std::span<const std::complex<double>> spectrum);
// The same for the file at `path`.
OutputFile::Status writeAccurateSpectrum(const std::string& path, const SpectrumDescription& description,
                                         std::span<const std::complex<double>> spectrum);

}  // namespace tavelo
