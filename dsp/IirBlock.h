// Shared state of a direct-form-I recursive filter of up to fifth order, with its coefficients.
// a0 is not normalised away: every recursion output is divided by it.
#pragma once

#include <array>
#include <cstddef>

#include "dsp/StereoSample.h"

// T is the sample type: double for one channel, StereoSample for both side by side.
template <class T>
struct IirBlockOf {
  T x{};                           // input of the last step
  T y{};                           // output of the last step (a saturator keeps its waveshaper output here)
  T x1{}, x2{}, x3{}, x4{}, x5{};  // input history, x1 newest
  T y1{}, y2{}, y3{}, y4{}, y5{};  // recursion output history, y1 newest
  T a0{}, a1{}, a2{}, a3{}, a4{}, a5{};
  T b0{}, b1{}, b2{}, b3{}, b4{}, b5{};
};
using IirBlock = IirBlockOf<double>;

// One digital coefficient as a polynomial in the rate R: the constant term first, then the factors of R,
// R², R³ (and R⁴ for a fourth-order filter).
template <std::size_t N>
using RatePolynomial = std::array<double, N>;

// A row summed in ascending powers, each term formed left to right as c·R·R·...·R: this is the rounding
// that makes a saturator's a0 exactly 1.0 at 48 kHz. A zero factor adds an exact +0, so rows keep them.
constexpr double EvaluateAtRate(const RatePolynomial<4>& c, double r) {
  return c[0] + c[1] * r + c[2] * r * r + c[3] * r * r * r;
}
constexpr double EvaluateAtRate(const RatePolynomial<5>& c, double r) {
  return c[0] + c[1] * r + c[2] * r * r + c[3] * r * r * r + c[4] * r * r * r * r;
}

// Writes b0, b1, ... and a0, a1, ... (as many of each as there are rows) for the rate, and nothing else.
template <class T, std::size_t kTerms, std::size_t kRows>
void SetCoefficients(IirBlockOf<T>& s, const RatePolynomial<kTerms> (&numerator)[kRows],
                     const RatePolynomial<kTerms> (&denominator)[kRows], double rate) {
  T* const b[] = {&s.b0, &s.b1, &s.b2, &s.b3, &s.b4, &s.b5};
  T* const a[] = {&s.a0, &s.a1, &s.a2, &s.a3, &s.a4, &s.a5};
  static_assert(kRows <= std::size(b));
  for (std::size_t k = 0; k < kRows; ++k) {
    *b[k] = Splat<T>(EvaluateAtRate(numerator[k], rate));
    *a[k] = Splat<T>(EvaluateAtRate(denominator[k], rate));
  }
}
