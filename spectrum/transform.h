#pragma once

#include "spectrum/complex.h"

namespace tavelo {

// Radix-2 decimation-in-frequency transform of samples[0..count) in place, then the
// bit-reversal reordering, then (forward only) division by count. Returns false, with the
// array untouched, unless count is 2^m for m from 0 to 30.
bool transform(Complex* samples, int count, bool forward);

// The lowest `bits` bits of value in reverse order; 0 when bits is 0.
int bitReverse(int value, int bits);

}  // namespace tavelo
