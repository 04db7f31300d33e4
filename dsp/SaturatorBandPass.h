// Band-pass that both saturator curves take their correction terms from, roughly 400 Hz to 20 kHz:
//   H(p) = 4.42189239180392e-06 p / (0.0081068027183072 + 6.67902279713139e-06 p + 1.57031225260495e-10 p^2
//                                    + 2.22125411838863e-15 p^3 + 1.20275473057067e-20 p^4)
// made digital by p = R (1 - z^-1) / (1 + z^-1), without prewarping.
#pragma once

#include "dsp/IirBlock.h"

// Kept in one place so that the two curves cannot drift apart: fed the same inputs, both hold the same v.
struct SaturatorBandPass {
  // Factors of 1, R, R², R³, R⁴ per coefficient, rows b0..b4 and a0..a4, as constants of their own.
  static constexpr RatePolynomial<5> kNumerator[5] = {
      {0.0, 4.42189239180392e-06, 0.0, 0.0, 0.0},
      {0.0, 8.84378478360785e-06, 0.0, 0.0, 0.0},
      {0.0, 0.0, 0.0, 0.0, 0.0},
      {0.0, -8.84378478360785e-06, 0.0, 0.0, 0.0},
      {0.0, -4.42189239180392e-06, 0.0, 0.0, 0.0},
  };
  static constexpr RatePolynomial<5> kDenominator[5] = {
      {0.0081068027183072, 6.67902279713139e-06, 1.57031225260495e-10, 2.22125411838863e-15,
       1.20275473057067e-20},
      {0.0324272108732288, 1.33580455942628e-05, 0.0, -4.44250823677727e-15, -4.81101892228267e-20},
      {0.0486408163098432, 0.0, -3.14062450520989e-10, 0.0, 7.21652838342401e-20},
      {0.0324272108732288, -1.33580455942628e-05, 0.0, 4.44250823677727e-15, -4.81101892228267e-20},
      {0.0081068027183072, -6.67902279713139e-06, 1.57031225260495e-10, -2.22125411838863e-15,
       1.20275473057067e-20},
  };

  // Writes b0..b4 and a0..a4 only.
  template <class T>
  static void ComputeCoefficients(IirBlockOf<T>& s, double rate) {
    SetCoefficients(s, kNumerator, kDenominator, rate);
  }

  // One step of the recursion; stores the input and shifts both histories. Returns the band-passed v.
  template <class T>
  static T Step(IirBlockOf<T>& s, T input) {
    const T v = (s.b1 * s.x1 + s.b0 * input + s.b2 * s.x2 + s.b3 * s.x3 + s.b4 * s.x4 - s.a1 * s.y1 -
                 s.a2 * s.y2 - s.a3 * s.y3 - s.a4 * s.y4) /
                s.a0;
    s.x = input;
    s.x4 = s.x3;
    s.x3 = s.x2;
    s.x2 = s.x1;
    s.x1 = input;
    s.y4 = s.y3;
    s.y3 = s.y2;
    s.y2 = s.y1;
    s.y1 = v;
    return v;
  }

  // One step of a saturator whose curve is Saturator::Shape: the band-pass, the waveshaper on the input
  // and v, the output kept in y.
  template <class Saturator, class T>
  static T Process(Saturator& s, T input) {
    const T out = Saturator::Shape(input, Step(s, input));
    s.y = out;
    return out;
  }
};
