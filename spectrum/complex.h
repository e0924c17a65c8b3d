#pragma once

// Complex: the single-precision value type of every sample and spectral coefficient.
//
// Precision rule: every operation widens its operands to double, evaluates its whole
// expression in double and rounds to single once, where the result is stored. A product
// of two floats is exact in double, so b.re*a.re - b.im*a.im is rounded only twice (to
// double, then to single); rounding each product to single first would give other numbers.
// The build compiles with -ffp-contract=off so no fused multiply-add changes this.

#include <cmath>

namespace tavelo {

class Complex {
 public:
  constexpr Complex(float re = 0.0f, float im = 0.0f) : re_(re), im_(im) {}

  constexpr float real() const { return re_; }
  constexpr float imag() const { return im_; }

  friend constexpr Complex operator+(Complex a, Complex b) {
    return Complex(static_cast<float>(double(a.re_) + double(b.re_)),
                   static_cast<float>(double(a.im_) + double(b.im_)));
  }
  friend constexpr Complex operator-(Complex a, Complex b) {
    return Complex(static_cast<float>(double(a.re_) - double(b.re_)),
                   static_cast<float>(double(a.im_) - double(b.im_)));
  }

  // Both new parts come from the old value of *this, so a *= a is well defined.
  constexpr Complex& operator*=(Complex b) {
    const double re = double(b.re_) * double(re_) - double(b.im_) * double(im_);
    const double im = double(b.im_) * double(re_) + double(im_) * double(b.re_);
    re_ = static_cast<float>(re);
    im_ = static_cast<float>(im);
    return *this;
  }

  constexpr Complex& operator/=(float x) {
    re_ = static_cast<float>(double(re_) / double(x));
    im_ = static_cast<float>(double(im_) / double(x));
    return *this;
  }

  // The modulus in double precision, deliberately not rounded to single: the writer
  // multiplies it by its own single rounding to form the power, the preview scales it.
  double magnitude() const { return std::sqrt(double(im_) * double(im_) + double(re_) * double(re_)); }

 private:
  float re_;
  float im_;
};

static_assert(sizeof(Complex) == 8, "a sample takes two floats and nothing else");

}  // namespace tavelo
