#pragma once

// The true discrete Fourier transform of a padded sample set (single-precision complex
// samples, or real doubles), in double precision:
//   spectrum[r] = (1/N) * sum over n of samples[n] * exp(-2*pi*i*r*n/N),  r = 0 .. N-1,
// the forward scaling of the legacy transform. It is radix-2 decimation in time: the
// twiddle of the butterfly at offset k of a group of length L is
//   (cos(2*pi*k/L), -sin(2*pi*k/L)),
// the standard library's cosine and sine of the double angle (2*pi*k, rounded, divided
// exactly by L), so no twiddle carries the rounding of a single-precision angle. The
// samples are widened exactly and the scaling by the power of two 1/N is exact (for a
// double sample, unless the quotient is subnormal).
//
// Every function returns false, with `spectrum` empty, unless samples.size() is 2^m for m
// from 0 to 30, or when the memory for the result cannot be had. They do not throw.

#include <complex>
#include <span>
#include <vector>

#include "spectrum/complex.h"

namespace tavelo {

// The butterflies of each stage spread over the worker threads, the short stages block
// by block while a block stays in cache; every butterfly does exactly the arithmetic of
// the plain transform on exactly its twiddle, so the result is the same bit for bit.
bool accurateTransform(std::span<const Complex> samples, std::vector<std::complex<double>>& spectrum);

// One butterfly after the other on the calling thread, each twiddle computed from its own
// angle: the reference.
bool accurateTransformPlain(std::span<const Complex> samples, std::vector<std::complex<double>>& spectrum);

// The same transforms of real double-precision samples (imaginary parts zero), for a
// record read in double precision: no sample is rounded to single precision first.
bool accurateRealTransform(std::span<const double> samples, std::vector<std::complex<double>>& spectrum);
bool accurateRealTransformPlain(std::span<const double> samples, std::vector<std::complex<double>>& spectrum);
// accurateRealTransform of samples it uses up: they are released once placed, before the
// twiddle table is made, so the transform holds the spectrum and the samples or the
// spectrum and the table, never all three. On success `samples` is empty; on a refused
// length it is left as it was.
bool accurateRealTransformInPlace(std::vector<double>& samples, std::vector<std::complex<double>>& spectrum);

}  // namespace tavelo
