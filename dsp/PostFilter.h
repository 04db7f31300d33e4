// Third-order high-pass behind the waveshaper, about +23.5 dB across the audio band:
//   H(p) = (1.35099975294776e-09 p + 5.93629551782897e-09 p^2 + 7.65392698035516e-16 p^3)
//        / (6.75506631472643e-10 + 1.054964120979446e-08 p + 3.97256276398519e-10 p^2 + 7.65400351962497e-16
//        p^3)
// made digital by p = R (1 - z^-1) / (1 + z^-1), without prewarping.
#pragma once

#include "dsp/IirBlock.h"

template <class T>
struct PostFilterOf : IirBlockOf<T> {
  // Factors of 1, R, R², R³ per coefficient, rows b0..b3 and a0..a3. The multiples of the prototype's
  // constants are constants of their own: they may differ in the last digits from the products.
  static constexpr RatePolynomial<4> kNumerator[4] = {
      {0.0, 1.35099975294776e-09, 5.93629551782897e-09, 7.65392698035516e-16},
      {0.0, 1.35099975294776e-09, -5.93629551782897e-09, -2.29617809410655e-15},
      {0.0, -1.35099975294776e-09, -5.93629551782897e-09, 2.29617809410655e-15},
      {0.0, -1.35099975294776e-09, 5.93629551782897e-09, -7.65392698035516e-16},
  };
  static constexpr RatePolynomial<4> kDenominator[4] = {
      {6.75506631472643e-10, 1.054964120979446e-08, 3.97256276398519e-10, 7.65400351962497e-16},
      {2.02651989441793e-09, 1.054964120979446e-08, -3.97256276398519e-10, -2.29620105588749e-15},
      {2.02651989441793e-09, -1.054964120979446e-08, -3.97256276398519e-10, 2.29620105588749e-15},
      {6.75506631472643e-10, -1.054964120979446e-08, 3.97256276398519e-10, -7.65400351962497e-16},
  };

  // Touches only the coefficients, so the caller may repeat it before every sample.
  void ComputeCoefficients(double rate) { SetCoefficients(*this, kNumerator, kDenominator, rate); }

  T ProcessSample(T input) {
    IirBlockOf<T>& s = *this;
    const T out =
        (s.b1 * s.x1 + s.b0 * input + s.b2 * s.x2 + s.b3 * s.x3 - s.a1 * s.y1 - s.a2 * s.y2 - s.a3 * s.y3) /
        s.a0;
    s.x = input;
    s.x3 = s.x2;
    s.x2 = s.x1;
    s.x1 = input;
    s.y3 = s.y2;
    s.y2 = s.y1;
    s.y1 = out;
    s.y = out;
    return out;
  }
};
using PostFilter = PostFilterOf<double>;
