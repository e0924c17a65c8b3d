#pragma once

#include "spectrum/complex.h"

namespace tavelo {

// Radix-2 decimation-in-frequency transform of samples[0..count) in place, then the
// bit-reversal reordering, then (forward only) division by count. Returns false, with the
// array untouched, unless count is 2^m for m from 0 to 30.
//
// transform spreads the butterflies of each stage over the worker threads, runs the
// short stages block by block while a block stays in cache, and takes its twiddles from
// roundedCosSin; every butterfly still does exactly the plain arithmetic on exactly the
// plain twiddle, so the result is the same bit for bit, for any number of threads.
bool transform(Complex* samples, int count, bool forward);

// The plain transform, one butterfly after the other: the reference.
bool transformPlain(Complex* samples, int count, bool forward);

// log2(count) when count is 2^m with m in 0..30, otherwise -1.
int stageCount(int count);

// The lowest `bits` bits of value in reverse order; 0 when bits is 0.
int bitReverse(int value, int bits);

}  // namespace tavelo
