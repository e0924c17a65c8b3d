#pragma once

// The cosine and sine of single-precision angles, each computed in double precision and
// rounded to single precision: for every angle, exactly
//   cosines[i] == float(std::cos(double(angles[i])))
//   sines[i]   == float(std::sin(double(angles[i]))).
//
// Most angles go through a short polynomial whose error is far below the distance of its
// result from the nearest single-precision rounding boundary; the few whose result lies
// close to such a boundary (or is tiny, or whose angle lies beyond the reduction's range)
// take the standard library's functions instead, so the rounded results agree with them
// bit for bit. The arrays may not overlap. None of them allocates or throws.

#include "spectrum/wide_vectors.h"

namespace tavelo {

// Runs the version for the widest vectors this processor has.
void roundedCosSin(const float* angles, float* cosines, float* sines, int count);

// The same through the version built for `width`, so that tests check each one; false,
// with nothing written, when this processor cannot run it.
bool roundedCosSinWith(VectorWidth width, const float* angles, float* cosines, float* sines, int count);

// The same through std::cos and std::sin alone: the reference.
void roundedCosSinPlain(const float* angles, float* cosines, float* sines, int count);

}  // namespace tavelo
