// Third-order high-pass behind the waveshaper, about +23.5 dB across the audio band:
//   H(p) = (1.35099975294776e-09 p + 5.93629551782897e-09 p^2 + 7.65392698035516e-16 p^3)
//        / (6.75506631472643e-10 + 1.054964120979446e-08 p + 3.97256276398519e-10 p^2 + 7.65400351962497e-16
//        p^3)
// made digital by p = R (1 - z^-1) / (1 + z^-1), without prewarping.
#pragma once

#include "dsp/IirBlock.h"

struct PostFilter : IirBlock {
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
  void ComputeCoefficients(double rate) {
    b0 = EvaluateAtRate(kNumerator[0], rate);
    b1 = EvaluateAtRate(kNumerator[1], rate);
    b2 = EvaluateAtRate(kNumerator[2], rate);
    b3 = EvaluateAtRate(kNumerator[3], rate);
    a0 = EvaluateAtRate(kDenominator[0], rate);
    a1 = EvaluateAtRate(kDenominator[1], rate);
    a2 = EvaluateAtRate(kDenominator[2], rate);
    a3 = EvaluateAtRate(kDenominator[3], rate);
  }

  double ProcessSample(double input) {
    const double out = (b1 * x1 + b0 * input + b2 * x2 + b3 * x3 - a1 * y1 - a2 * y2 - a3 * y3) / a0;
    x = input;
    x3 = x2;
    x2 = x1;
    x1 = input;
    y3 = y2;
    y2 = y1;
    y1 = out;
    y = out;
    return out;
  }
};
