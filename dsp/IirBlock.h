// Shared state of a direct-form-I recursive filter of up to fifth order, with its coefficients.
// a0 is not normalised away: every recursion output is divided by it.
#pragma once

#include <array>
#include <cstddef>

struct IirBlock {
  double x = 0.0;  // input of the last step
  double y = 0.0;  // output of the last step (a saturator keeps its waveshaper output here)
  double x1 = 0.0, x2 = 0.0, x3 = 0.0, x4 = 0.0, x5 = 0.0;  // input history, x1 newest
  double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0, y5 = 0.0;  // recursion output history, y1 newest
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0;
};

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
