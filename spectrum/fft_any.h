#pragma once

// Discrete Fourier transforms of any length n >= 1 in double precision, unnormalised:
//   X[k] = sum over j of x[j] * exp(-2 pi i j k / n).
//
// Lengths whose prime factors are all small run as self-sorting mixed-radix stages
// (radix 8, 4, 2, 3 and any odd factor up to kLargestDirectFactor); long ones are split
// in two near the square root so that every partial transform stays in cache and the
// partial transforms spread over the worker threads. A length with a larger prime
// factor runs as a chirp-z convolution through a transform of a smooth length of at
// least 2n - 1.
//
// Every twiddle is std::cos and std::sin of the double angle 2 pi k / m for an integer
// index k reduced to the first octant (the other octants follow by exact symmetries),
// rounded once; no twiddle is the product of two others, so the error stays near 1e-16
// of the largest value whatever the length.
//
// A plan is immutable once built: one plan may serve several threads at once, each with
// its own scratch of scratchSize() values.

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace tavelo {

using ComplexDouble = std::complex<double>;

// Prime factors above this go through the chirp-z convolution.
inline constexpr std::size_t kLargestDirectFactor = 31;

// How a plan keeps its twiddles. A long plan (2^20 points or more, a multiple of 8) keeps
// only the first octant of its roots and looks each twiddle up from it as it goes, an
// eighth of the memory of a table of every twiddle; kWhole keeps the whole table at any
// length. Both give the same twiddles, so the same results bit for bit.
enum class TwiddleTables { kByLength, kWhole };

class FftPlan {
 public:
  explicit FftPlan(std::size_t n);
  // A plan whose forward transform needs only X[0..outputs): a chirp-z plan then
  // convolves over about n + outputs points instead of 2n, and leaves the other outputs
  // undefined. inverse() needs a plan of all n outputs.
  FftPlan(std::size_t n, std::size_t outputs, TwiddleTables tables = TwiddleTables::kByLength);
  ~FftPlan();
  FftPlan(FftPlan&&) noexcept;
  FftPlan& operator=(FftPlan&&) noexcept;

  std::size_t size() const;
  std::size_t scratchSize() const;
  // The transform of data[0..n) in place; scratch holds at least scratchSize() values.
  void forward(ComplexDouble* data, ComplexDouble* scratch) const;
  // The same with exp(+2 pi i j k / n), still unnormalised.
  void inverse(ComplexDouble* data, ComplexDouble* scratch) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The transform of n real values, as its one-sided half: X[0..n/2], n/2 + 1 values. An
// even length goes through a complex transform of half the length, an odd one through a
// complex transform of its own length that computes only that half.
class RealFftPlan {
 public:
  explicit RealFftPlan(std::size_t n, TwiddleTables tables = TwiddleTables::kByLength);
  ~RealFftPlan();
  RealFftPlan(RealFftPlan&&) noexcept;
  RealFftPlan& operator=(RealFftPlan&&) noexcept;

  std::size_t size() const;
  std::size_t outputSize() const { return size() / 2 + 1; }
  std::size_t scratchSize() const;
  // output holds outputSize() values; input and output may not overlap.
  void forward(const double* input, ComplexDouble* output, ComplexDouble* scratch) const;

  // The same in place, for an even length: data holds outputSize() values, the n
  // samples packed in the first n/2 as (x[2j], x[2j+1]); it is left holding X[0..n/2],
  // the same values forward() gives. scratch holds packedScratchSize() values, at most
  // n/2 unless the half length has a prime factor above kLargestDirectFactor.
  void forwardPacked(ComplexDouble* data, ComplexDouble* scratch) const;
  std::size_t packedScratchSize() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One-shot helpers that build a plan and scratch: for tests and single transforms.
std::vector<ComplexDouble> fft(std::vector<ComplexDouble> data);
std::vector<ComplexDouble> realFft(const std::vector<double>& input);

// The direct O(n^2) sum, with each exp(-2 pi i (j k mod n) / n) from std::cos/std::sin:
// the reference the tests compare the plans with.
std::vector<ComplexDouble> directDft(const std::vector<ComplexDouble>& data);

}  // namespace tavelo
